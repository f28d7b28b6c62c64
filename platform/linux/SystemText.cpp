// Text from Linux: arguments, environment and file names are bytes, taken as
// they are and checked where they become text.

#include "platform/StrictText.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>

std::vector<std::string> programArguments (int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back (argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

std::optional<std::string> environmentBytes (const char* name)
{
    // The value is copied into a string at once. An unset variable gives nullopt, while one that
    // is set but empty gives an empty string.
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

std::vector<const char*> environmentVariablesReadByJuce()
{
    return { "HOME", "TMPDIR", "USER", "LANG", "JUCE_FONT_PATH", "XDG_DATA_HOME", "http_proxy", "KDE_FULL_SESSION" };
}

FolderListing listFiles (const juce::File& folder, const juce::String& suffix)
{
    FolderListing listing;
    // closedir runs on every return. A folder that cannot be opened gives an empty listing, with
    // nothing counted.
    std::unique_ptr<DIR, int (*) (DIR*)> dir (opendir (folder.getFullPathName().toRawUTF8()), closedir);
    if (dir == nullptr)
        return listing;
    while (const dirent* entry = readdir (dir.get()))
    {
        const auto name = textFromOutside (entry->d_name, std::strlen (entry->d_name));
        // Names that textFromOutside rejects are counted and skipped, never turned into files.
        if (! name)
        {
            ++listing.namesNotText;
            continue;
        }
        if (*name == "." || *name == ".." || ! name->endsWith (suffix))
            continue;
        const auto file = folder.getChildFile (*name);
        if (file.existsAsFile())
            listing.files.add (file);
    }
    return listing;
}

juce::String systemErrorText (int error)
{
    char buffer[256];
    // The returned pointer is used, not the buffer: this strerror_r form may return a string of
    // its own.
    const char* words = strerror_r (error, buffer, sizeof (buffer));
    const auto text = textFromOutside (words, std::strlen (words));
    // An untextual message falls back to the number, e.g. 13 gives "error 13".
    return text ? *text : "error " + juce::String (error);
}
