#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The kinds of thing a path given to the program as a file can name, each
// made at a path from the bytes of a good file of the input's kind, and the
// sentence each is refused with. Paths are raw bytes: one kind is a name that
// is not UTF-8 text.
namespace file_kinds
{
enum class Kind
{
    good,
    tooLarge, // 300 MB, a hole behind a good start
    empty,
    fifo,
    device,      // a symbolic link to /dev/zero
    folder,
    symlinkLoop, // two links that lead to each other
    unreadable,  // no permission bits
    missing,
    notUtf8Name  // a good file whose name holds the bytes C1 BF
};

inline constexpr Kind all[] = { Kind::good,   Kind::tooLarge,    Kind::empty,      Kind::fifo,    Kind::device,
                                Kind::folder, Kind::symlinkLoop, Kind::unreadable, Kind::missing, Kind::notUtf8Name };

inline const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::good: return "regular and good";
        case Kind::tooLarge: return "too large";
        case Kind::empty: return "empty";
        case Kind::fifo: return "FIFO";
        case Kind::device: return "device";
        case Kind::folder: return "folder";
        case Kind::symlinkLoop: return "symlink loop";
        case Kind::unreadable: return "unreadable";
        case Kind::missing: return "missing";
        case Kind::notUtf8Name: return "name not UTF-8";
    }
    return "?";
}

// A name in `folder` for a thing of this kind: the name given, or for
// notUtf8Name that name behind the bytes C1 BF (an overlong form).
inline std::string pathFor (Kind kind, const juce::File& folder, const juce::String& name)
{
    return folder.getFullPathName().toStdString() + "/" + (kind == Kind::notUtf8Name ? "\xC1\xBF" : "")
           + name.toStdString();
}

inline bool writeBytes (const std::string& path, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
    return ::close (fd) == 0 && written;
}

// Makes the thing at `path` (its folder exists); false when it can't be made.
inline bool make (Kind kind, const std::string& path, const juce::MemoryBlock& good)
{
    switch (kind)
    {
        case Kind::good:
        case Kind::notUtf8Name: return writeBytes (path, good);
        case Kind::tooLarge: return writeBytes (path, good) && ::truncate (path.c_str(), off_t (300) << 20) == 0;
        case Kind::empty: return writeBytes (path, {});
        case Kind::fifo: return ::mkfifo (path.c_str(), 0644) == 0;
        case Kind::device: return ::symlink ("/dev/zero", path.c_str()) == 0;
        case Kind::folder: return ::mkdir (path.c_str(), 0755) == 0;
        case Kind::symlinkLoop:
            return ::symlink ((path + ".other").c_str(), path.c_str()) == 0
                   && ::symlink (path.c_str(), (path + ".other").c_str()) == 0;
        case Kind::unreadable: return writeBytes (path, good) && ::chmod (path.c_str(), 0) == 0;
        case Kind::missing: return true;
    }
    return false;
}

// The sentence that refuses a thing of this kind given as a file of the kind
// named `fileKind`, which holds at most `maxBytes`; empty for the kinds whose
// sentence depends on the input (good, empty, notUtf8Name).
inline juce::String refusal (Kind kind, const juce::String& path, const juce::String& fileKind, size_t maxBytes)
{
    switch (kind)
    {
        case Kind::tooLarge:
            return path + " is too large for a " + fileKind + ": a " + fileKind + " holds at most "
                   + juce::String ((juce::int64) maxBytes) + " bytes.";
        case Kind::fifo: return path + " is a named pipe (FIFO), not a " + fileKind + ".";
        case Kind::device: return path + " is a character device, not a " + fileKind + ".";
        case Kind::folder: return path + " is a folder, not a " + fileKind + ".";
        case Kind::symlinkLoop: return path + " can't be read: its symbolic links go round in a loop.";
        case Kind::unreadable: return "You have no permission to read " + path + ".";
        case Kind::missing: return "There is no file " + path + ".";
        case Kind::good:
        case Kind::empty:
        case Kind::notUtf8Name: return {};
    }
    return {};
}
} // namespace file_kinds
