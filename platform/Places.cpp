/*
 * Finds the operating system's places and routes every caller through one installed Places.
 * places() returns whatever setPlaces last installed, or else a SystemPlaces made on first use.
 * SystemPlaces asks JUCE for the standard folders, reads XDG_DATA_HOME through userDataFolderFrom,
 * keeps its trash under the user data folder and hands browser calls to browser::open.
 * FolderPlaces records each address under a mutex, so openedAddresses can be read from another
 * thread.
 */
#include "Places.h"

#include "platform/Browser.h"
#include "platform/StrictText.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// The caller of setPlaces keeps ownership, so the replacement must outlive every use of it through
// places().
std::atomic<Places*> installedPlaces { nullptr };
}

Places& places()
{
    if (auto* p = installedPlaces.load())
        return *p;
    static SystemPlaces systemPlaces;
    return systemPlaces;
}

void setPlaces (Places* replacement)
{
    installedPlaces = replacement;
}

juce::File SystemPlaces::executableFolder()
{
   #if JUCE_LINUX
    // JUCE names the executable after argv[0], which is only a bare name when
    // the program was started through PATH; the kernel knows the real file.
    const juce::File self ("/proc/self/exe");
    if (self.isSymbolicLink())
        return self.getLinkedTarget().getParentDirectory();
   #endif
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File SystemPlaces::commonApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::File userDataFolderFrom (const char* xdgDataHome)
{
    const juce::File fallback ("~/.local/share");
    if (xdgDataHome == nullptr)
        return fallback;

    constexpr size_t longestPath = 4096; // PATH_MAX on Linux
    const auto length = std::strlen (xdgDataHome);
    // A value over 4096 bytes is never decoded and counts as invalid, like one that
    // textFromOutside rejects.
    const auto text = length <= longestPath ? textFromOutside (xdgDataHome, length) : std::nullopt;
    if (! text || text->isEmpty())
        return fallback;
    const auto& path = *text;
    // Any control character, such as a newline or DEL, rejects the whole value.
    for (auto c : path)
        if (c < 0x20 || c == 0x7f)
            return fallback;
    // A relative value such as "data" is ignored, as the base directory rules require.
    if (! path.startsWithChar ('/'))
        return fallback;
    return juce::File (path);
}

juce::File SystemPlaces::userDataFolder()
{
    return userDataFolderFrom (std::getenv ("XDG_DATA_HOME"));
}

juce::File SystemPlaces::documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SystemPlaces::homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File SystemPlaces::trashFolder()
{
    // Built on userDataFolder, so XDG_DATA_HOME=/x gives /x/Trash.
    return userDataFolder().getChildFile ("Trash");
}

void SystemPlaces::openInBrowser (const juce::String& address, std::function<void()> whenNoBrowserStarted)
{
    browser::open (address, std::move (whenNoBrowserStarted));
}

FolderPlaces::FolderPlaces (juce::File r) : root (std::move (r)) {}

// The callback never runs, because the browser always counts as started.
void FolderPlaces::openInBrowser (const juce::String& address, std::function<void()>)
{
    std::lock_guard<std::mutex> lock (mutex);
    opened.add (address);
}

juce::StringArray FolderPlaces::openedAddresses() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return opened;
}
