#include "Places.h"

#include "platform/Browser.h"

#include <atomic>

namespace
{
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

juce::File SystemPlaces::documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SystemPlaces::trashFolder()
{
    // $XDG_DATA_HOME/Trash, where XDG_DATA_HOME defaults to ~/.local/share.
    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (dataHome.isEmpty() || ! juce::File::isAbsolutePath (dataHome))
        return juce::File ("~/.local/share/Trash");
    return juce::File (dataHome).getChildFile ("Trash");
}

void SystemPlaces::openInBrowser (const juce::String& address, std::function<void()> whenNoBrowserStarted)
{
    browser::open (address, std::move (whenNoBrowserStarted));
}

FolderPlaces::FolderPlaces (juce::File r) : root (std::move (r)) {}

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
