#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIFirmwareTab.h"
#include "app/GUIParametersTab.h"
#include "app/MainAppWindow.h"
#include "app/QuarzwellApplication.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"
#include "device/Settings.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Dialogs.h"
#include "platform/Places.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
const juce::StringArray retryLines {
    "The software was not able to find a Quarzwell connected to the computer.",
    "Please make sure:",
    "1. The USB connection is correctly set between Quarzwell and your computer.",
    "2. Quarzwell is switched on.",
    "3. Quarzwell has been correctly rebooted after a firmware update.",
    "",
    "Do you want to retry ?"
};

// The application object as JUCE would make it, with scripted answers to its
// boxes, its places in a temporary folder (the release file beside its
// "executable"), and a short boot-loader wait.
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("app-test");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        placesInFolder->executableFolder().createDirectory();
        juce::File (QUARZWELL_RELEASE_FILE).copyFileTo (placesInFolder->executableFolder().getChildFile (HWUpdater::releaseFileName));
        setDialogs (&boxes);
        setPlaces (placesInFolder.get());
        savedTiming = linkTiming();
        linkTiming().bootLoaderWait = 200;
    }

    void TearDown() override
    {
        linkTiming() = savedTiming;
        setPlaces (nullptr);
        setDialogs (nullptr);
        root.deleteRecursively();
    }

    // The gets that reached the instrument, as their command bytes, in order.
    static std::vector<int> getCommands (const SimulatedInstrument& instrument)
    {
        std::vector<int> commands;
        for (auto& m : instrument.receivedMessages())
        {
            auto bytes = bytesOf (m);
            if (bytes.size() == 10 && bytes[0] == 0xf0 && bytes[7] == 0x00)
                for (auto& info : settingsTable)
                    if (bytes[8] == info.getCommand)
                        commands.push_back (bytes[8]);
        }
        return commands;
    }

    static std::vector<int> shownValues (quarzwellEditorApplication& app)
    {
        auto& tab = app.getMainWindow().getEditor().getParametersTab();
        return { (int) tab.getMidiChooser().getMidiInValue(), (int) tab.getMidiChooser().getMidiOutValue(),
                 tab.getInputGain().getValue(), tab.getLfo().getValue(), tab.getArpHold().getValue(),
                 tab.getKeyboard().getMKeyValue(), tab.getKeyboard().getLKeyValue(),
                 tab.getVelocitySelector().getValue(), tab.getAftertouchSelector().getValue() };
    }

    static juce::String labelText (quarzwellEditorApplication& app)
    {
        return app.getMainWindow().getEditor().getConnectionLabel().getText();
    }

    static juce::String versionText (quarzwellEditorApplication& app)
    {
        return app.getMainWindow().getEditor().getFirmwareTab().getVersionLabel().getText();
    }

    juce::File root;
    std::unique_ptr<FolderPlaces> placesInFolder;
    ScriptedDialogs boxes;
    LinkTiming savedTiming;
};

SimulatorOptions optionsFrom (const char* text)
{
    SimulatorOptions options;
    juce::String error;
    EXPECT_TRUE (SimulatorOptions::parse (text, options, error)) << error;
    return options;
}
} // namespace

TEST_F (ApplicationTest, StartsConnectedAndReadsTheNineSettingsInOrder)
{
    SimulatedRig rig;
    // In the instrument's order: receive, transmit, gate, priority, legato, LFO, velocity, aftertouch, arp.
    const uint8_t stored[9] = { 16, 9, 2, 1, 1, 1, 2, 0, 1 };
    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, stored[i]);

    quarzwellEditorApplication app;
    app.initialise ({});

    EXPECT_TRUE (app.isConnected());
    EXPECT_EQ (labelText (app), "Connected");
    EXPECT_EQ (versionText (app), "1.0.2.1");
    EXPECT_EQ (getCommands (rig.instrument), std::vector<int> ({ 0x06, 0x08, 0x0a, 0x10, 0x26, 0x0c, 0x0e, 0x12, 0x14 }));
    // receive, transmit, gate, LFO, arp, priority, legato, velocity, aftertouch
    EXPECT_EQ (shownValues (app), std::vector<int> ({ 16, 9, 2, 1, 1, 1, 1, 2, 0 }));
    EXPECT_TRUE (boxes.shown().empty());

    app.shutdown();
    EXPECT_FALSE (app.isConnected());
}

TEST_F (ApplicationTest, OutdatedFirmwareAtStart)
{
    {
        SCOPED_TRACE ("declined: connected, nothing read");
        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_EQ (boxes.countTitled ("Firmware version"), 1);
        EXPECT_EQ (boxes.shown()[0].icon, DialogIcon::warning);
        EXPECT_EQ (boxes.shown()[0].message,
                   "The firmware version is outdated. Would you like to update the firmware to the latest version?");
        EXPECT_TRUE (app.isConnected());
        EXPECT_TRUE (getCommands (rig.instrument).empty());
        app.shutdown();
    }
    boxes.clear();
    {
        SCOPED_TRACE ("accepted: updated, connected again, the new version shown");
        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        boxes.planOkCancel (true);
        quarzwellEditorApplication app;
        app.initialise ({});
        EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
        EXPECT_TRUE (app.isConnected());
        EXPECT_EQ (versionText (app), "1.0.2.1");
        EXPECT_TRUE (getCommands (rig.instrument).empty()) << "settings are not read after the update";
        app.shutdown();
    }
}

TEST_F (ApplicationTest, NoInstrumentRetryAndCancel)
{
    {
        SCOPED_TRACE ("cancel: runs unconnected");
        VirtualMidiPorts noPorts;
        setMidiPorts (&noPorts);
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        setMidiPorts (nullptr);

        auto shown = boxes.shown();
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown[0].kind, DialogKind::okCancel);
        EXPECT_EQ (shown[0].title, "No instrument found");
        EXPECT_EQ (shown[0].message, retryLines.joinIntoString ("\n"));
        EXPECT_EQ (shown[1].kind, DialogKind::message);
        EXPECT_EQ (shown[1].message, "Editing is disabled until a valid connection is made.");
        EXPECT_FALSE (app.isConnected());
        EXPECT_EQ (labelText (app), "NOT Connected");
    }
    boxes.clear();
    {
        SCOPED_TRACE ("OK: tries again and connects once the instrument is there");
        VirtualMidiPorts ports;
        setMidiPorts (&ports);
        SimulatedInstrument instrument;
        // The instrument is plugged in while the first question is up.
        struct PlugInOnAnswer : ScriptedDialogs
        {
            std::function<void()> plugIn;
            bool showOkCancel (DialogIcon i, const juce::String& t, const juce::String& m) override
            {
                ScriptedDialogs::showOkCancel (i, t, m);
                plugIn();
                return true;
            }
        } plugging;
        plugging.plugIn = [&] { instrument.attachTo (ports); };
        setDialogs (&plugging);

        quarzwellEditorApplication app;
        app.initialise ({});
        setMidiPorts (nullptr);
        EXPECT_EQ (plugging.countTitled ("No instrument found"), 1);
        EXPECT_TRUE (app.isConnected());
        app.shutdown();
    }
}

TEST_F (ApplicationTest, DispatcherGatesAndCodes)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.isConnected());

    struct Case
    {
        const char* message;
        std::vector<uint8_t> sent; // empty: nothing goes to the instrument
    };
    const Case cases[] = {
        { "MIN  16", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 16 }) },
        { "MIN  x", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 0 }) },    // no digits: 0
        { "MIN 3", {} },                                                    // one space only: no code
        { "MIN", {} },
        { "MOUT 0", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x07, 0 }) },
        { "MOUT 257", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x07, 1 }) },  // the low eight bits
        { "MKEY 2", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0b, 2 }) },
        { "LKEY 1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0d, 1 }) },
        { "INGN 1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x09, 1 }) },
        { "LFO  1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0f, 1 }) },
        { "VELO  2", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x11, 2 }) },  // white space before the digits
        { "AFTE -1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x13, 0xff }) },
        { "ARP  1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x25, 1 }) },
        { "XYZW 1", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Fresh Active Sensing, so that only the codes decide.
        app.setLastActiveSenseTime (juce::Time::getMillisecondCounter());
        setSequence (0x40);
        const auto before = rig.instrument.receivedMessages().size();
        app.actionListenerCallback (c.message);
        if (c.sent.empty())
        {
            // A marker set after it: the first message to arrive must be the marker.
            setSetting (*std::unique_ptr<MidiOutputPort> (rig.ports.openOutput (0)), Setting::arpeggiatorHold, 0x77);
            ASSERT_TRUE (waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }));
            EXPECT_EQ (bytesOf (rig.instrument.receivedMessages()[before]).at (9), 0x77);
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }));
            EXPECT_EQ (bytesOf (rig.instrument.receivedMessages()[before]), c.sent);
        }
    }
    EXPECT_TRUE (app.isConnected());
    EXPECT_TRUE (boxes.shown().empty());
    app.shutdown();
}

TEST_F (ApplicationTest, ActiveSensingGate)
{
    const auto limit = (juce::uint32) LinkTiming().activeSensingLimit;
    ASSERT_EQ (limit, 300u);
    {
        SimulatedRig rig;
        quarzwellEditorApplication app;
        app.initialise ({});
        const juce::uint32 t = 1000000;
        app.setLastActiveSenseTime (t);
        EXPECT_TRUE (app.instrumentIsAlive (t + 300)) << "exactly 300 ms still passes";
        EXPECT_FALSE (app.instrumentIsAlive (t + 301));
        app.setLastActiveSenseTime (0xffffff00u);
        EXPECT_TRUE (app.instrumentIsAlive (0x10u)) << "the millisecond counter wraps";
        app.shutdown();
    }
    {
        // An instrument that has gone quiet is disconnected by the next gated action.
        SimulatedRig rig (optionsFrom ("no-active-sensing"));
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_TRUE (app.isConnected());
        const auto before = rig.instrument.receivedMessages().size();
        app.setLastActiveSenseTime (juce::Time::getMillisecondCounter() - 301);
        app.actionListenerCallback ("VELO 1");
        EXPECT_FALSE (app.isConnected());
        ASSERT_EQ (boxes.countTitled ("Connection"), 1);
        EXPECT_EQ (boxes.shown().back().message, "Quarzwell has been disconnected !");
        EXPECT_EQ (labelText (app), "NOT Connected");

        // Unconnected, gated codes are dropped without a word.
        app.actionListenerCallback ("VELO 2");
        app.actionListenerCallback ("DRSL 1 /tmp/x.preset");
        EXPECT_EQ (boxes.shown().size(), 1u);
        EXPECT_EQ (rig.instrument.receivedMessages().size(), before);

        // "COMI " passes the gate: it reconnects and reads again.
        app.actionListenerCallback ("COMI ");
        EXPECT_TRUE (app.isConnected());
        EXPECT_EQ (getCommands (rig.instrument).size(), 18u);
        app.shutdown();
    }
}

TEST_F (ApplicationTest, UpdateButtonWhileUnconnectedUpdatesThenConnects)
{
    SimulatedRig rig (optionsFrom ("bootloader"));
    boxes.planOkCancel (false); // the first connect finds only a boot loader: don't retry
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_FALSE (app.isConnected());

    app.actionListenerCallback ("FIRM ");
    EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
    EXPECT_TRUE (app.isConnected());
    EXPECT_EQ (versionText (app), "1.0.2.1");
    app.shutdown();
}

TEST_F (ApplicationTest, AFailedReadShowsThreeValuesAndClosesTheLink)
{
    SimulatedRig rig (optionsFrom ("answer-limit=3"));
    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, 1);
    rig.instrument.storeSetting (0, 5);

    quarzwellEditorApplication app;
    app.initialise ({});

    EXPECT_FALSE (app.isConnected());
    EXPECT_EQ (boxes.countTitled ("Update error"), 1);
    EXPECT_EQ (boxes.shown().back().message, "Unable to communicate with Quarzwell. Closing connection !");
    auto shown = shownValues (app);
    EXPECT_EQ (shown[0], 5);
    EXPECT_EQ (shown[1], 1);
    EXPECT_EQ (shown[2], 1);
    EXPECT_EQ (shown[3], 0) << "the fourth value never arrived";
    EXPECT_EQ (labelText (app), "NOT Connected");
}

TEST_F (ApplicationTest, PresetTransfersGoThroughTheDispatcher)
{
    SimulatedRig rig;
    PresetSlots::Preset sound;
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = (uint8_t) (i * 7 + 3);
    rig.instrument.storePresetInSlot (3, sound);

    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.isConnected());
    const auto file = root.getChildFile ("documents").getChildFile ("Bass.preset");
    file.getParentDirectory().createDirectory();

    app.setLastActiveSenseTime (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRLT 3 " + file.getFullPathName());
    ASSERT_TRUE (file.existsAsFile()) << "fetched from slot 3 into the file";

    app.setLastActiveSenseTime (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRSL 12" + file.getFullPathName());
    ASSERT_TRUE (waitUntil ([&] { return rig.instrument.presetInSlot (12) == sound; }))
        << "sent from the file into slot 12";
    EXPECT_TRUE (boxes.shown().empty());

    // While unconnected a transfer is dropped: nothing reaches the instrument.
    app.disconnect();
    const auto before = rig.instrument.receivedMessages().size();
    app.actionListenerCallback ("DRSL 20 " + file.getFullPathName());
    EXPECT_EQ (rig.instrument.receivedMessages().size(), before);
    EXPECT_NE (rig.instrument.presetInSlot (20), sound);
}
