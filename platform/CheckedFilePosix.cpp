#include "CheckedFile.h"

#include "StrictText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileProblem problemOf (int error)
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR: return FileProblem::missing;
        case EACCES:
        case EPERM: return FileProblem::notPermitted;
        case ELOOP: return FileProblem::symlinkLoop;
        case ENXIO: return FileProblem::notAFile; // a socket refuses to be opened
        default: return FileProblem::unreadable;
    }
}

// What a thing that is not a regular file is, or empty for a regular file.
juce::String kindOfThing (mode_t mode)
{
    if (S_ISREG (mode)) return {};
    if (S_ISDIR (mode)) return "a folder";
    if (S_ISFIFO (mode)) return "a named pipe (FIFO)";
    if (S_ISCHR (mode)) return "a character device";
    if (S_ISBLK (mode)) return "a block device";
    if (S_ISSOCK (mode)) return "a socket";
    return "a special file";
}

CheckedFile refusal (FileProblem problem, const juce::File& file, const FileKind& kind, const juce::String& what)
{
    CheckedFile result;
    result.problem = problem;
    result.sentence = describeFileProblem (problem, file, kind, what);
    return result;
}

CheckedFile refusalForError (int error, const juce::File& file, const FileKind& kind)
{
    const auto problem = problemOf (error);
    return refusal (problem, file, kind, problem == FileProblem::notAFile ? "a socket" : systemErrorText (error));
}

struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    int fd;
};
} // namespace

CheckedFile readCheckedFile (const juce::File& file, const FileKind& kind)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return refusal (FileProblem::missing, file, kind, {});

    // A look before opening, so that no device is opened at all (opening one
    // may do something); the descriptor's own look below is the one that counts.
    struct stat before {};
    if (stat (path.toRawUTF8(), &before) != 0)
        return refusalForError (errno, file, kind);
    if (const auto what = kindOfThing (before.st_mode); what.isNotEmpty())
        return refusal (FileProblem::notAFile, file, kind, what);

    // O_NONBLOCK: a pipe put in the file's place meanwhile does not block the open.
    const Descriptor d (open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (d.fd < 0)
        return refusalForError (errno, file, kind);
    struct stat opened {};
    if (fstat (d.fd, &opened) != 0)
        return refusalForError (errno, file, kind);
    if (const auto what = kindOfThing (opened.st_mode); what.isNotEmpty())
        return refusal (FileProblem::notAFile, file, kind, what);

    // The bytes read are counted, one past the bound at most: a file that
    // grows while it is read is too large as well.
    CheckedFile result;
    const size_t most = kind.maxBytes;
    result.bytes.setSize (std::min ((size_t) std::max<off_t> (opened.st_size, 0), most) + 1);
    size_t got = 0;
    for (;;)
    {
        if (got == result.bytes.getSize())
            result.bytes.setSize (std::min (got * 2 + 4096, most + 1));
        const auto n = read (d.fd, static_cast<char*> (result.bytes.getData()) + got, result.bytes.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refusalForError (errno, file, kind);
        if (n == 0)
            break;
        got += (size_t) n;
        if (got > most)
            return refusal (FileProblem::tooLarge, file, kind, {});
    }
    result.bytes.setSize (got);
    return result;
}

bool writeWholeFile (const juce::File& destination, const juce::MemoryBlock& bytes, juce::String& error)
{
    const auto path = destination.getFullPathName();
    auto fail = [&] (int e) {
        error = path + " can't be written: " + systemErrorText (e) + ".";
        return false;
    };
    auto temporary = (destination.getParentDirectory().getFullPathName() + "/." + destination.getFileName()
                      + ".XXXXXX")
                         .toStdString();
    const int fd = mkostemp (temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail (errno);

    bool written = fchmod (fd, 0644) == 0;
    int e = written ? 0 : errno;
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t done = 0; written && done < bytes.getSize();)
    {
        const auto n = write (fd, data + done, bytes.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            written = false;
            e = n < 0 ? errno : EIO;
        }
        else
            done += (size_t) n;
    }
    // On the disk before it takes the destination's name.
    if (written && fsync (fd) != 0)
    {
        written = false;
        e = errno;
    }
    if (close (fd) != 0 && written)
    {
        written = false;
        e = errno;
    }
    if (written && rename (temporary.c_str(), path.toRawUTF8()) != 0)
    {
        written = false;
        e = errno;
    }
    if (! written)
    {
        unlink (temporary.c_str());
        return fail (e);
    }
    return true;
}
