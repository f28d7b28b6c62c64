#include "Places.h"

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

bool SystemPlaces::openInBrowser (const juce::String& address)
{
    return juce::URL (address).launchInDefaultBrowser();
}

FolderPlaces::FolderPlaces (juce::File r) : root (std::move (r)) {}

bool FolderPlaces::openInBrowser (const juce::String& address)
{
    std::lock_guard<std::mutex> lock (mutex);
    opened.add (address);
    return true;
}

juce::StringArray FolderPlaces::openedAddresses() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return opened;
}
