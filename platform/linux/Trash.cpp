#include "platform/Trash.h"

#include "platform/Places.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The record's Path is escaped as in a URI: every byte but the unreserved
// characters and '/' becomes %XX.
juce::String escapePath (const juce::String& path)
{
    juce::String escaped;
    const char* const hex = "0123456789ABCDEF";
    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved || c == '/')
            escaped << (char) c;
        else
            escaped << '%' << hex[c >> 4] << hex[c & 15];
    }
    return escaped;
}

// The trash's folders are private to the user (mode 0700 when we make them).
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (! makePrivateFolder (folder.getParentDirectory()))
        return false;
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// The n-th candidate name in the trash: "name.ext", then "name.2.ext", ...
juce::String candidateName (const juce::File& file, int n)
{
    if (n == 1)
        return file.getFileName();
    return file.getFileNameWithoutExtension() + "." + juce::String (n) + file.getFileExtension();
}

// Claims a record name by creating it exclusively: two deletions at once never
// get the same name. Returns the open descriptor, or -1.
int createExclusively (const juce::File& record)
{
    return ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
}

bool writeAll (int fd, const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();
    while (left > 0)
    {
        const auto written = ::write (fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        left -= (size_t) written;
    }
    return true;
}
} // namespace

juce::String trashInfoText (const juce::File& original, juce::Time when)
{
    return "[Trash Info]\nPath=" + escapePath (original.getFullPathName())
           + "\nDeletionDate=" + when.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

bool moveFileToTrash (const juce::File& file)
{
    if (! file.exists() || file.getFullPathName().isEmpty())
        return false;

    const auto trash = places().trashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = candidateName (file, n);
        const auto target = filesFolder.getChildFile (name);
        const auto record = infoFolder.getChildFile (name + ".trashinfo");
        if (target.exists())
            continue;

        const int fd = createExclusively (record);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The record comes first: a file in files/ without one could not be restored.
        const bool recorded = writeAll (fd, trashInfoText (file, juce::Time::getCurrentTime()));
        const bool closed = ::close (fd) == 0;
        if (recorded && closed && file.moveFileTo (target))
            return true;

        record.deleteFile();
        return false;
    }
    return false;
}
