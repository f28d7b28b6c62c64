// The WEB button of the firmware tab with the system's browser launch: PATH
// points at a folder of the test's own, holding no browser or stand-ins that
// record how they were started and end as a browser launcher would.

#include "GuiTestSupport.h"
#include "ScopedEnvironment.h"

#include "app/GUIFirmwareTab.h"
#include "platform/Browser.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace gui_testing;

namespace
{
// A stand-in launcher: writes its argument count and arguments, one a line,
// to `record`, then ends with `exitCode`.
void writeLauncher (const juce::File& folder, const juce::String& name, const juce::File& record, int exitCode)
{
    auto script = folder.getChildFile (name);
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName()
                                         + "'\nexit " + juce::String (exitCode) + "\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
}

// Children of this process with the given name, running or left as zombies.
int childrenNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // pid (comm) state ppid ...
        const auto comm = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto after = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
        if (comm == name && after.size() > 2 && after[1].getIntValue() == (int) getpid())
            ++count;
    }
    return count;
}

juce::File makeFolder()
{
    auto folder = juce::File::createTempFile ("path");
    folder.createDirectory();
    return folder;
}

// The firmware tab on the desktop, the system's browser launch with PATH
// holding only `folder` (for as long as anything started may read it).
struct WebLinkRig
{
    WebLinkRig()
    {
        setDialogs (&boxes);
        setPlaces (nullptr);
    }
    ~WebLinkRig()
    {
        Mouse::leave (tab);
        setDialogs (nullptr);
        folder.deleteRecursively();
    }

    void clickWeb() { Mouse::click (tab.getWebLink().getLinkButton()); }

    juce::File folder = makeFolder();
    ScopedEnvironment path { "PATH", folder.getFullPathName().toRawUTF8() };
    ScriptedDialogs boxes;
    GUIFirmwareTab tab;
    DesktopHost host { tab };
};

bool waitFor (juce::Component& window, std::function<bool()> condition)
{
    return Mouse::pumpUntil (window, condition, 15000);
}
} // namespace

TEST (WebLink, WithNoBrowserABoxGivesTheAddress)
{
    WebLinkRig rig;
    rig.clickWeb();
    ASSERT_TRUE (waitFor (rig.tab, [&] { return rig.boxes.countTitled ("Web page") == 1; }));
    const auto box = rig.boxes.shown().front();
    EXPECT_EQ (box.icon, DialogIcon::warning);
    EXPECT_EQ (box.message, juce::String ("No web browser could be started. The product's web page is at this address:\n")
                                + quarzwell::productWebAddress);
    EXPECT_EQ (rig.boxes.shown().size(), 1u);
}

TEST (WebLink, TheFirstLauncherThatStartsGetsTheAddressAsItsOneArgument)
{
    struct Case
    {
        const char* what;
        int xdgOpenExit;         // -1: not there
        int wwwBrowserExit;      // -1: not there
        const char* startedWith; // the launcher whose record must hold the address, or none
    };
    const Case cases[] = {
        { "xdg-open starts it", 0, -1, "xdg-open" },
        { "xdg-open finds no browser, the next launcher starts it", 3, 0, "x-www-browser" },
        { "every launcher fails", 4, 1, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WebLinkRig rig;
        const auto xdgRecord = rig.folder.getChildFile ("xdg-open.args");
        const auto wwwRecord = rig.folder.getChildFile ("x-www-browser.args");
        if (c.xdgOpenExit >= 0)
            writeLauncher (rig.folder, "xdg-open", xdgRecord, c.xdgOpenExit);
        if (c.wwwBrowserExit >= 0)
            writeLauncher (rig.folder, "x-www-browser", wwwRecord, c.wwwBrowserExit);

        rig.clickWeb();
        const auto lastTried = c.wwwBrowserExit >= 0 ? wwwRecord : xdgRecord;
        ASSERT_TRUE (waitFor (rig.tab, [&] { return lastTried.existsAsFile() || c.startedWith != nullptr; }));
        if (c.startedWith != nullptr)
        {
            const auto record = rig.folder.getChildFile (juce::String (c.startedWith) + ".args");
            ASSERT_TRUE (waitFor (rig.tab, [&] { return record.loadFileAsString().isNotEmpty(); }));
            EXPECT_EQ (record.loadFileAsString(), juce::String ("1\n") + quarzwell::productWebAddress + "\n");
        }
        // Every launcher started has been reaped: no zombie stays.
        EXPECT_TRUE (waitFor (rig.tab, [] { return childrenNamed ("xdg-open") + childrenNamed ("x-www-browser") == 0; }))
            << "a launcher was left behind";
        if (c.startedWith == nullptr)
        {
            EXPECT_TRUE (waitFor (rig.tab, [&] { return rig.boxes.countTitled ("Web page") == 1; }));
        }
        pump (100);
        EXPECT_EQ (rig.boxes.countTitled ("Web page"), c.startedWith == nullptr ? 1 : 0);
    }
}

TEST (WebLink, NoShellReadsTheAddress)
{
    const auto folder = makeFolder();
    const auto record = folder.getChildFile ("args");
    const auto planted = folder.getChildFile ("planted");
    writeLauncher (folder, "xdg-open", record, 0);

    // Spaces, quotes and a command: one argument, nothing run.
    const juce::String address = "https://example.org/a b?q='x'&r=\"y\";touch " + planted.getFullPathName() + " $(id)";
    {
        ScopedEnvironment path ("PATH", folder.getFullPathName().toRawUTF8());
        bool failed = false;
        browser::open (address, [&] { failed = true; });
        juce::Component window;
        window.setSize (10, 10);
        DesktopHost host (window);
        EXPECT_TRUE (Mouse::pumpUntil (window, [&] { return childrenNamed ("xdg-open") == 0 && record.existsAsFile(); }, 15000));
        EXPECT_FALSE (failed);
    }
    EXPECT_EQ (record.loadFileAsString(), "1\n" + address + "\n");
    EXPECT_FALSE (planted.exists());
    folder.deleteRecursively();
}
