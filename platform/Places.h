#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

// The places of the operating system that the program uses. Tests point them
// at temporary folders and see browser calls without a browser.
class Places
{
public:
    virtual ~Places() = default;
    virtual juce::File executableFolder() = 0;
    virtual juce::File commonApplicationDataFolder() = 0;
    // The user's own data folder: $XDG_DATA_HOME, or ~/.local/share.
    virtual juce::File userDataFolder() = 0;
    virtual juce::File documentsFolder() = 0;
    virtual juce::File homeFolder() = 0;
    // The user's home trash of the freedesktop.org trash specification (holds files/ and info/).
    virtual juce::File trashFolder() = 0;
    // Returns at once; `whenNoBrowserStarted` runs on the message thread when
    // no browser could be started.
    virtual void openInBrowser (const juce::String& address, std::function<void()> whenNoBrowserStarted) = 0;
};

Places& places();

// The user's data folder as the freedesktop.org base directory rules give it:
// the value of XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// The value comes from outside: one that is not strict UTF-8, holds control
// characters or is implausibly long is ignored like a relative one.
juce::File userDataFolderFrom (const char* xdgDataHome);
void setPlaces (Places* replacement); // null restores the system's places

class SystemPlaces : public Places
{
public:
    juce::File executableFolder() override;
    juce::File commonApplicationDataFolder() override;
    juce::File userDataFolder() override;
    juce::File documentsFolder() override;
    juce::File homeFolder() override;
    juce::File trashFolder() override;
    void openInBrowser (const juce::String& address, std::function<void()> whenNoBrowserStarted) override;
};

// Every place a folder under one root; browser calls are recorded.
class FolderPlaces : public Places
{
public:
    explicit FolderPlaces (juce::File root);

    juce::File executableFolder() override { return root.getChildFile ("bin"); }
    juce::File commonApplicationDataFolder() override { return root.getChildFile ("appdata"); }
    juce::File userDataFolder() override { return root.getChildFile ("userdata"); }
    juce::File documentsFolder() override { return root.getChildFile ("documents"); }
    juce::File homeFolder() override { return root.getChildFile ("home"); }
    juce::File trashFolder() override { return root.getChildFile ("Trash"); }
    // Records the address; the browser always starts.
    void openInBrowser (const juce::String& address, std::function<void()> whenNoBrowserStarted) override;

    juce::StringArray openedAddresses() const;

private:
    juce::File root;
    mutable std::mutex mutex;
    juce::StringArray opened;
};
