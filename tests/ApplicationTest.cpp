/*
 * Runs the editor application against a simulated instrument on virtual MIDI ports and checks the
 * whole path from action messages and mouse clicks to the bytes that reach the instrument and the
 * boxes and labels the window shows. The fixture gives each test a temporary folder that holds the
 * release file, scripted dialog answers and a short boot-loader wait, and TearDown restores all of
 * them. What reached the instrument is read either from its list of received messages or from its
 * trace file. The later tests click real buttons, pump the message loop and save screenshots under
 * the test output folder.
 */
#include "GuiTestSupport.h"
#include "ReleaseFileSupport.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIFirmwareTab.h"
#include "app/GUIParametersTab.h"
#include "app/MainAppWindow.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"
#include "controls/SwitchButton.h"
#include "device/Settings.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"
#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace testing_support;
using gui_testing::Mouse;

namespace
{
// The exact text of the retry question for a system that has MIDI but no answering instrument;
// tests compare it joined with "\n".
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
    // Places and dialogs are redirected before any application object exists, because the
    // application looks up its release file and shows its boxes through them from `initialise`
    // onwards.
    void SetUp() override
    {
        // Only a fresh name in the temporary directory; FolderPlaces builds its folders beneath
        // it.
        root = juce::File::createTempFile ("app-test");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        placesInFolder->executableFolder().createDirectory();
        // The build's release file is copied under the name the updater looks for, so the update
        // tests find it beside the executable.
        juce::File (QUARZWELL_RELEASE_FILE).copyFileTo (placesInFolder->executableFolder().getChildFile (HWUpdater::releaseFileName));
        setDialogs (&boxes);
        setPlaces (placesInFolder.get());
        // The timing is saved before it is changed, so TearDown can put back the value the next
        // test expects.
        savedTiming = linkTiming();
        // A short boot-loader wait keeps the update tests quick.
        linkTiming().bootLoaderWait = 200;
    }

    // Undoes SetUp in reverse order, then deletes the whole temporary tree, including any trace
    // and preset files a test wrote there.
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
            // Size, start byte and byte 7 are checked before byte 8 is read.
            if (bytes.size() == 10 && bytes[0] == 0xf0 && bytes[7] == 0x00)
                for (auto& info : settingsTable)
                    if (bytes[8] == info.getCommand)
                        commands.push_back (bytes[8]);
        }
        return commands;
    }

    // The nine values in the editor's order (receive, transmit, gate, LFO, arp, priority, legato,
    // velocity, aftertouch), not in the instrument's storage order.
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

    static GUIParametersTab& parameters (quarzwellEditorApplication& app)
    {
        return app.getMainWindow().getEditor().getParametersTab();
    }

    static SwitchButton& lamp (quarzwellEditorApplication& app)
    {
        return app.getMainWindow().getEditor().getConnectButton();
    }

    // The nine controls' buttons, as a user clicks them.
    static std::vector<juce::Button*> controlButtons (quarzwellEditorApplication& app)
    {
        auto& tab = parameters (app);
        return { &tab.getMidiChooser().getMidiInButton(), &tab.getMidiChooser().getMidiOutButton(),
                 &tab.getInputGain().getSwitchButton(),   &tab.getLfo().getSwitchButton(),
                 &tab.getArpHold().getSwitchButton(),     &tab.getKeyboard().getMKeyButton(),
                 &tab.getKeyboard().getLKeyButton(),      &tab.getVelocitySelector().getSwitchButton(),
                 &tab.getAftertouchSelector().getSwitchButton() };
    }

    // The messages the instrument received with a command byte (byte 8) among `commands`.
    static int receivedWithCommand (const SimulatedInstrument& instrument, std::initializer_list<int> commands)
    {
        int count = 0;
        for (auto& m : instrument.receivedMessages())
        {
            auto bytes = bytesOf (m);
            if (bytes.size() >= 10 && bytes[0] == 0xf0 && bytes[1] == manufacturerId[0])
                for (int c : commands)
                    count += bytes[8] == c ? 1 : 0;
        }
        return count;
    }

    // The total of the set messages over all nine settings, one set command per table entry.
    static int setsReceived (const SimulatedInstrument& instrument)
    {
        int count = 0;
        for (auto& info : settingsTable)
            count += receivedWithCommand (instrument, { info.setCommand });
        return count;
    }

    // Pumping the loop first lets pending repaints finish, so the picture shows the state just
    // asserted.
    static void screenshot (quarzwellEditorApplication& app, const juce::String& name)
    {
        gui_testing::pump (60);
        auto& window = app.getMainWindow();
        gui_testing::saveImage (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                                gui_testing::outputFolder().getChildFile (name + ".png"));
    }

    // The counter wraps, so callers compare differences of two readings rather than the raw
    // values.
    static juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

    juce::File root;
    std::unique_ptr<FolderPlaces> placesInFolder;
    ScriptedDialogs boxes;
    LinkTiming savedTiming;
};

// A parse error marks the test as failed but does not stop it; the options returned are then
// partly defaults. An empty text gives all defaults.
SimulatorOptions optionsFrom (const char* text)
{
    SimulatorOptions options;
    juce::String error;
    EXPECT_TRUE (SimulatorOptions::parse (text, options, error)) << error;
    return options;
}

// The instrument's settings in its own order (receive, transmit, gate,
// priority, legato, LFO, velocity, aftertouch, arp), none at the value the
// controls are built with, and how the editor then shows them (receive,
// transmit, gate, LFO, arp, priority, legato, velocity, aftertouch).
const uint8_t distinctSettings[9] = { 4, 9, 2, 2, 1, 1, 2, 1, 1 };
// distinctSettings reordered for the editor: instrument indices 0, 1, 2, 5, 8, 3, 4, 6, 7 give 4,
// 9, 2, 1, 1, 2, 1, 2, 1.
const std::vector<int> distinctShown { 4, 9, 2, 1, 1, 2, 1, 2, 1 };

// Index i is the instrument's own setting number, in the order of the comment above.
void storeDistinctSettings (SimulatedInstrument& instrument)
{
    for (int i = 0; i < 9; ++i)
        instrument.storeSetting (i, distinctSettings[i]);
}
} // namespace

// A normal start connects, reads each setting once, shows the values and asks nothing.
TEST_F (ApplicationTest, StartsConnectedAndReadsTheNineSettingsInOrder)
{
    SimulatedRig rig;
    // In the instrument's order: receive, transmit, gate, priority, legato, LFO, velocity, aftertouch, arp.
    const uint8_t stored[9] = { 16, 9, 2, 1, 1, 1, 2, 0, 1 };
    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, stored[i]);

    quarzwellEditorApplication app;
    app.initialise ({});

    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_EQ (labelText (app), "Connected");
    EXPECT_EQ (versionText (app), "1.0.2.1");
    // Nine gets in a fixed order; 0x26 comes fifth, which matches the arpeggiator's place in the
    // editor's order.
    EXPECT_EQ (getCommands (rig.instrument), std::vector<int> ({ 0x06, 0x08, 0x0a, 0x10, 0x26, 0x0c, 0x0e, 0x12, 0x14 }));
    // receive, transmit, gate, LFO, arp, priority, legato, velocity, aftertouch
    EXPECT_EQ (shownValues (app), std::vector<int> ({ 16, 9, 2, 1, 1, 1, 1, 2, 0 }));
    // An instrument that runs the release makes no box at all at start-up.
    EXPECT_TRUE (boxes.shown().empty());

    // Shutting down closes the link.
    app.shutdown();
    EXPECT_FALSE (app.getSession().isConnected());
}

TEST_F (ApplicationTest, OutdatedFirmwareAtStart)
{
    {
        SCOPED_TRACE ("declined: connected, nothing read, nothing sent");
        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_EQ (boxes.countTitled ("Firmware version"), 1);
        EXPECT_EQ (boxes.shown()[0].icon, DialogIcon::warning);
        EXPECT_EQ (boxes.shown()[0].message, "The firmware version (1.0.0.7) is outdated. Would you like to update the "
                                             "firmware to the latest version (1.0.2.1)?");
        EXPECT_TRUE (app.getSession().isConnected());
        // Declining leaves the link open, but no setting is read and no 0x00 message, the command
        // an update from running firmware sends, goes out.
        EXPECT_TRUE (getCommands (rig.instrument).empty());
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00 }), 0);
        app.shutdown();
    }
    // The scripted answers and the record of shown boxes are shared by both parts, so they are
    // emptied between them.
    boxes.clear();
    {
        SCOPED_TRACE ("accepted: updated, connected again, the new version shown and the settings read");
        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        // Distinct values show that the read after the update reached the instrument, rather than
        // leaving the controls' built-in values.
        storeDistinctSettings (rig.instrument);
        boxes.planOkCancel (true);
        quarzwellEditorApplication app;
        app.initialise ({});
        EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
        EXPECT_EQ (boxes.countTitled ("Update error"), 0);
        EXPECT_TRUE (app.getSession().isConnected());
        EXPECT_EQ (versionText (app), "1.0.2.1");
        // Exactly one read of nine gets, taken after the update; none was taken before it.
        EXPECT_EQ (getCommands (rig.instrument).size(), 9u);
        EXPECT_EQ (shownValues (app), distinctShown);
        EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState(), SettingsState::read);
        app.shutdown();
    }
}

// The first part has no ports at all; the second plugs the instrument in while the retry question
// is open.
TEST_F (ApplicationTest, NoInstrumentRetryAndCancel)
{
    {
        SCOPED_TRACE ("cancel: runs unconnected");
        VirtualMidiPorts noPorts;
        // The application finds ports through this hook while `initialise` runs; the hook is
        // cleared afterwards.
        setMidiPorts (&noPorts);
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        setMidiPorts (nullptr);

        auto shown = boxes.shown();
        // Cancel gives two boxes: the question, then the notice that editing stays disabled.
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown[0].kind, DialogKind::okCancel);
        EXPECT_EQ (shown[0].title, "No instrument found");
        EXPECT_EQ (shown[0].message, retryLines.joinIntoString ("\n"));
        EXPECT_EQ (shown[1].kind, DialogKind::message);
        EXPECT_EQ (shown[1].message, "Editing is disabled until a valid connection is made.");
        EXPECT_FALSE (app.getSession().isConnected());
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
        EXPECT_TRUE (app.getSession().isConnected());
        app.shutdown();
    }
}

// Each action message is compared with the exact frame the instrument receives, or with nothing
// when the code, a missing digit or an out-of-range value drops it.
TEST_F (ApplicationTest, DispatcherGatesAndCodes)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());

    struct Case
    {
        const char* message;
        std::vector<uint8_t> sent; // empty: nothing goes to the instrument
    };
    // The third payload byte is the sequence number set by setSequence (0x40) before each case,
    // which keeps the expected frames fixed; the fifth byte is the set command and the sixth is
    // the value.
    const Case cases[] = {
        { "MIN  16", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 16 }) },
        { "MIN  x", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 0 }) },    // no digits: 0
        { "MIN 3", {} },                                                    // one space only: no code
        { "MIN", {} },
        { "MOUT 0", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x07, 0 }) },
        { "MOUT 257", {} },                                                 // no data byte: dropped
        { "MOUT 127", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x07, 127 }) },
        { "MOUT 128", {} },
        { "MOUT 99999999999", {} },
        { "MIN  +3", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 3 }) },
        { "MIN  -0", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x05, 0 }) },
        { "MKEY 2", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0b, 2 }) },
        { "LKEY 1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0d, 1 }) },
        { "INGN 1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x09, 1 }) },
        { "LFO  1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x0f, 1 }) },
        { "VELO  2", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x11, 2 }) },  // white space before the digits
        { "AFTE -1", {} },
        { "AFTE 2x", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x13, 2 }) },  // digits up to the first other character
        { "ARP  1", frameBytes ({ 0x04, 0x01, 0x40, 0x01, 0x25, 1 }) },
        { "XYZW 1", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Fresh Active Sensing, so that only the codes decide.
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        // Each case starts from the same sequence number, so the 0x40 in every expected frame
        // holds.
        setSequence (0x40);
        const auto before = rig.instrument.receivedMessages().size();
        app.actionListenerCallback (c.message);
        if (c.sent.empty())
        {
            // A marker set after it: the first message to arrive must be the marker.
            setSetting (*std::unique_ptr<MidiOutputPort> (rig.ports.openOutput (0)), Setting::arpeggiatorHold, 0x77);
            ASSERT_TRUE (waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }));
            // Byte 9 is the value byte of a set, so 0x77 there shows the marker arrived first.
            EXPECT_EQ (bytesOf (rig.instrument.receivedMessages()[before]).at (9), 0x77);
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }));
            EXPECT_EQ (bytesOf (rig.instrument.receivedMessages()[before]), c.sent);
        }
    }
    // No case, not even a dropped one, closes the link or shows a box.
    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_TRUE (boxes.shown().empty());
    app.shutdown();
}

// The gate accepts a silence of up to 600 ms: a 300 ms limit plus a 300 ms margin for jitter.
TEST_F (ApplicationTest, ActiveSensingGate)
{
    const auto limit = (juce::uint32) LinkTiming().activeSensingLimit;
    ASSERT_EQ (limit, 300u);
    {
        SimulatedRig rig;
        quarzwellEditorApplication app;
        app.initialise ({});
        const juce::uint32 t = 1000000;
        app.getSession().getLink().noteSignOfLife (t);
        // 300 ms of beat and 300 ms for its delivery's jitter
        EXPECT_EQ (LinkTiming().activeSensingJitterMargin, 300);
        // With the last sign of life at t, the link counts as alive up to t + 600 and as dead from
        // t + 601.
        EXPECT_TRUE (app.getSession().getLink().isAlive (t + 400)) << "a 300 ms beat 100 ms late";
        EXPECT_TRUE (app.getSession().getLink().isAlive (t + 600)) << "exactly 600 ms still passes";
        EXPECT_FALSE (app.getSession().getLink().isAlive (t + 601));
        EXPECT_FALSE (app.getSession().getLink().isAlive (t + 1000)) << "a second of silence";
        // Wrap-around: 0x10 − 0xffffff00, taken as unsigned, is 0x110 = 272 ms, which is well
        // inside 600.
        app.getSession().getLink().noteSignOfLife (0xffffff00u);
        EXPECT_TRUE (app.getSession().getLink().isAlive (0x10u)) << "the millisecond counter wraps";
        app.shutdown();
    }
    {
        // An instrument that has gone quiet is disconnected by the next gated action.
        SimulatedRig rig (optionsFrom ("no-active-sensing"));
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_TRUE (app.getSession().isConnected());
        const auto before = rig.instrument.receivedMessages().size();
        // With no Active Sensing, nothing refreshes this value, so 601 ms of silence is already
        // one millisecond past the limit when the gated action arrives.
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter() - 601);
        app.actionListenerCallback ("VELO 1");
        EXPECT_FALSE (app.getSession().isConnected());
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
        EXPECT_TRUE (app.getSession().isConnected());
        // Eighteen gets: nine from the start-up read and nine from the read after reconnecting.
        EXPECT_EQ (getCommands (rig.instrument).size(), 18u);
        app.shutdown();
    }
}

// The update button names the running version and the release version; Cancel sends nothing.
TEST_F (ApplicationTest, TheUpdateButtonAsksFirstNamingBothVersions)
{
    SimulatedRig rig (optionsFrom ("version=1.0.1.0"));
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    const auto receivedBefore = rig.instrument.receivedMessages().size();

    // Cancel: nothing reaches the instrument, the link stays as it was.
    boxes.clear();
    boxes.planOkCancel (false);
    app.actionListenerCallback ("FIRM ");
    ASSERT_EQ (boxes.shown().size(), 1u);
    EXPECT_EQ (boxes.shown()[0].kind, DialogKind::okCancel);
    EXPECT_EQ (boxes.shown()[0].icon, DialogIcon::warning);
    EXPECT_EQ (boxes.shown()[0].title, "Firmware update");
    // The version on the left is what the instrument reported at connect time.
    EXPECT_EQ (boxes.shown()[0].message, "Update the firmware from 1.0.1.0 to the release 1.0.2.1?");
    EXPECT_EQ (rig.instrument.receivedMessages().size(), receivedBefore);
    EXPECT_TRUE (app.getSession().isConnected());

    // OK: updated, and the settings read from the instrument that now runs the release.
    boxes.clear();
    boxes.planOkCancel (true);
    app.actionListenerCallback ("FIRM ");
    EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
    // Exactly one 0x00 message: the update started from running firmware.
    EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00 }), 1);
    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_EQ (versionText (app), "1.0.2.1");
    // Eighteen gets: the start-up read plus one read after the update.
    EXPECT_EQ (getCommands (rig.instrument).size(), 18u);
    EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState(), SettingsState::read);
    app.shutdown();
}

// An instrument that answers only as its boot loader is offered the release instead of the usual
// retry question.
TEST_F (ApplicationTest, AnInstrumentWaitingInItsBootLoaderIsOfferedTheRelease)
{
    const juce::String offer ("No Quarzwell running its firmware was found, but its boot loader answers: a firmware "
                              "update did not finish.\nWould you like to install the release 1.0.2.1 now?");
    {
        SCOPED_TRACE ("Cancel, then the update button");
        SimulatedRig rig (optionsFrom ("bootloader"));
        storeDistinctSettings (rig.instrument);

        // Cancel: unconnected, as when no instrument is found, and nothing but
        // Identity Requests went out.
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        auto shown = boxes.shown();
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown[0].kind, DialogKind::okCancel);
        EXPECT_EQ (shown[0].icon, DialogIcon::warning);
        EXPECT_EQ (shown[0].title, "Quarzwell in its boot loader");
        EXPECT_EQ (shown[0].message, offer);
        EXPECT_EQ (shown[1].message, "Editing is disabled until a valid connection is made.");
        EXPECT_FALSE (app.getSession().isConnected());
        EXPECT_EQ (labelText (app), "NOT Connected");
        // None of commands 0x00 to 0x03 reached it, so the Identity Requests were the only
        // traffic.
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00, 0x01, 0x02, 0x03 }), 0);

        // The update button, unconnected, names the version as unknown; OK
        // installs the release, connects and reads.
        boxes.clear();
        boxes.planOkCancel (true);
        app.actionListenerCallback ("FIRM ");
        ASSERT_FALSE (boxes.shown().empty());
        // Unconnected, the program has no reported version, so the question says "Unknown".
        EXPECT_EQ (boxes.shown()[0].message, "Update the firmware from Unknown to the release 1.0.2.1?");
        EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
        EXPECT_TRUE (app.getSession().isConnected());
        EXPECT_EQ (versionText (app), "1.0.2.1");
        EXPECT_EQ (shownValues (app), distinctShown);
        app.shutdown();
    }
    boxes.clear();
    {
        SCOPED_TRACE ("OK at start");
        SimulatedRig rig (optionsFrom ("bootloader"));
        storeDistinctSettings (rig.instrument);
        boxes.planOkCancel (true);
        quarzwellEditorApplication app;
        app.initialise ({});
        EXPECT_EQ (boxes.countTitled ("Quarzwell in its boot loader"), 1);
        EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
        // The instrument is already in its boot loader, so the update does not send the 0x00
        // message to get it there.
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00 }), 0); // already in its boot loader
        EXPECT_TRUE (app.getSession().isConnected());
        EXPECT_EQ (shownValues (app), distinctShown);
        app.shutdown();
    }
}

// Each case writes its own release file; only an instrument that afterwards reports the release's
// version counts as updated, and only then are the settings read.
TEST_F (ApplicationTest, AnUpdateCountsOnlyWhenTheInstrumentRunsTheRelease)
{
    const juce::String sent ("The firmware has been sent to the Quarzwell.\nPlease reboot your Quarzwell, then press OK.");
    struct Case
    {
        const char* name;
        std::array<uint8_t, 4> version; // the image's
        bool damaged;
        DialogIcon icon;
        juce::String title, message; // of the box after the reboot
        bool connected, settingsRead;
    };
    const Case cases[] = {
        { "the release", { 1, 0, 2, 1 }, false, DialogIcon::information, "Firmware update",
          "The firmware has been successfully updated!\nThe Quarzwell now runs firmware 1.0.2.1.", true, true },
        { "a damaged image: refused, the boot loader waits", { 1, 0, 2, 1 }, true, DialogIcon::warning, "Update error",
          "The Quarzwell still waits in its boot loader: it did not take the new firmware. The update can be run again.",
          false, false },
        { "another version than the file name's", { 1, 0, 1, 5 }, false, DialogIcon::warning, "Update error",
          "The Quarzwell reports firmware 1.0.1.5, not the release's 1.0.2.1: it did not take the update. The update "
          "can be run again.",
          true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The release file is overwritten for each case: the version inside the image and whether
        // the image is damaged.
        ASSERT_TRUE (release_testing::writeRelease (
            placesInFolder->executableFolder().getChildFile (HWUpdater::releaseFileName), c.version, c.damaged));

        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        storeDistinctSettings (rig.instrument);
        boxes.clear();
        boxes.planOkCancel (true);
        quarzwellEditorApplication app;
        app.initialise ({});

        // The transfer went through, as far as the program can tell: the
        // first box says only that, and asks for the reboot; what answers
        // then is the truth.
        auto shown = boxes.shown();
        // Three boxes: the start-up offer, the report that the transfer completed with the request
        // to reboot, then the verdict once the instrument answers again.
        ASSERT_EQ (shown.size(), 3u);
        EXPECT_EQ (shown[0].title, "Firmware version");
        EXPECT_EQ (shown[1].icon, DialogIcon::information);
        EXPECT_EQ (shown[1].title, "Firmware update: complete");
        EXPECT_EQ (shown[1].message, sent);
        EXPECT_EQ (shown[2].icon, c.icon);
        EXPECT_EQ (shown[2].title, c.title);
        EXPECT_EQ (shown[2].message, c.message);
        // A damaged image leaves the instrument in its boot loader and unconnected; a wrong
        // version connects but reads nothing.
        EXPECT_EQ (app.getSession().isConnected(), c.connected);
        EXPECT_EQ (getCommands (rig.instrument).size(), c.settingsRead ? 9u : 0u);
        EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState() == SettingsState::read, c.settingsRead);
        if (c.settingsRead)
        {
            EXPECT_EQ (shownValues (app), distinctShown);
        }
        app.shutdown();
    }
}

// answer-limit=3: the gets go out receive, transmit, gate, LFO and so on, so only receive (5),
// transmit (1) and gate (1) are answered, and the LFO get gets no reply.
TEST_F (ApplicationTest, AFailedReadShowsThreeValuesAndClosesTheLink)
{
    SimulatedRig rig (optionsFrom ("answer-limit=3"));
    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, 1);
    rig.instrument.storeSetting (0, 5);

    quarzwellEditorApplication app;
    app.initialise ({});

    // The fourth get is unanswered, so the read fails and the link closes with the communication
    // error box.
    EXPECT_FALSE (app.getSession().isConnected());
    EXPECT_EQ (boxes.countTitled ("Update error"), 1);
    EXPECT_EQ (boxes.shown().back().message, "Unable to communicate with Quarzwell. Closing connection !");
    auto shown = shownValues (app);
    EXPECT_EQ (shown[0], 5);
    EXPECT_EQ (shown[1], 1);
    EXPECT_EQ (shown[2], 1);
    // In the editor's order the LFO is fourth; it keeps its built-in value, 0, because its answer
    // never came.
    EXPECT_EQ (shown[3], 0) << "the fourth value never arrived";
    EXPECT_EQ (labelText (app), "NOT Connected");
}

// Fetches slot 3 into a file, then sends the file to slot 12 and checks that the slot then holds
// the same bytes.
TEST_F (ApplicationTest, PresetTransfersGoThroughTheDispatcher)
{
    SimulatedRig rig;
    PresetSlots::Preset sound;
    // Bytes i*7+3, wrapped to uint8_t, so every position differs from its neighbours and from an
    // empty slot.
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = (uint8_t) (i * 7 + 3);
    rig.instrument.storePresetInSlot (3, sound);

    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    const auto file = root.getChildFile ("documents").getChildFile ("Bass.preset");
    file.getParentDirectory().createDirectory();

    // Each transfer is gated, so a fresh sign of life comes before it.
    app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRLT 3 " + file.getFullPathName());
    ASSERT_TRUE (file.existsAsFile()) << "fetched from slot 3 into the file";

    app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRSL 12 " + file.getFullPathName());
    ASSERT_TRUE (waitUntil ([&] { return rig.instrument.presetInSlot (12) == sound; }))
        << "sent from the file into slot 12";
    // The send reads the slot back and reports the match in its single box.
    ASSERT_EQ (boxes.shown().size(), 1u);
    EXPECT_EQ (boxes.shown()[0].message, "The preset \"Bass\" is stored in slot 12: read back, the slot holds it.");
    boxes.clear();
    // Each message of the two dumps (five each: the fetch's and the check's)
    // acknowledged; the last acknowledgement reaches the instrument on a thread of its own.
    auto acknowledgements = [&] {
        int count = 0;
        for (auto& m : rig.instrument.receivedMessages())
        {
            const auto bytes = bytesOf (m);
            count += bytes.size() > 8 && bytes[0] == 0xf0 && bytes[8] == 0x18 ? 1 : 0;
        }
        return count;
    };
    // Two dumps of five messages each, every one acknowledged with 0x18, make ten; waitUntil
    // covers the acknowledgement sent from its own thread.
    ASSERT_TRUE (waitUntil ([&] { return acknowledgements() == 10; })) << acknowledgements();

    // A slot outside 0-127 is dropped at once: nothing is sent, no box is shown.
    const auto beforeBadSlots = rig.instrument.receivedMessages().size();
    // 128 and 300 are above the byte range and "-1 " has no digits, so every one of these
    // transfers is dropped before anything goes out.
    for (auto* slot : { "128 ", "300 ", "-1 " })
    {
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        app.actionListenerCallback (juce::String ("DRSL ") + slot + file.getFullPathName());
        app.actionListenerCallback (juce::String ("DRLT ") + slot + file.getFullPathName());
    }
    // The loop is pumped so that any queued work would have had a chance to send or show a box.
    gui_testing::pump (100);
    EXPECT_EQ (rig.instrument.receivedMessages().size(), beforeBadSlots);
    EXPECT_TRUE (boxes.shown().empty());

    // While unconnected a transfer is dropped: nothing reaches the instrument.
    app.getSession().disconnect();
    const auto before = rig.instrument.receivedMessages().size();
    app.actionListenerCallback ("DRSL 20 " + file.getFullPathName());
    EXPECT_EQ (rig.instrument.receivedMessages().size(), before);
    // Slot 20 still lacks the sound, so the unconnected send changed nothing in it.
    EXPECT_NE (rig.instrument.presetInSlot (20), sound);
}

// Both transfer directions, against an instrument silent for five seconds, must fail the gate
// before touching the slot or the file.
TEST_F (ApplicationTest, APresetTransferWhileTheInstrumentIsSilentDisconnectsAndSendsNothing)
{
    const auto file = root.getChildFile ("documents").getChildFile ("Lead.preset");
    file.getParentDirectory().createDirectory();
    {
        Preset preset;
        // A filled preset, so that any write to the file would change its bytes.
        preset.getBlock().fillWith (0x21);
        ASSERT_TRUE (saveToFile (preset, file));
    }
    juce::MemoryBlock fileBefore;
    file.loadFileAsData (fileBefore);

    for (auto* code : { "DRLT ", "DRSL " })
    {
        SCOPED_TRACE (code);
        SimulatedRig rig (optionsFrom ("no-active-sensing"));
        const auto slotBefore = rig.instrument.presetInSlot (5);
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_TRUE (app.getSession().isConnected());
        boxes.clear();

        // Five seconds is far past the 600 ms the gate accepts.
        app.getSession().getLink().noteSignOfLife (now() - 5000); // nothing heard for five seconds
        const auto before = rig.instrument.receivedMessages().size();
        app.actionListenerCallback (juce::String (code) + "5 " + file.getFullPathName());
        gui_testing::pump (100);

        EXPECT_FALSE (app.getSession().isConnected());
        ASSERT_EQ (boxes.countTitled ("Connection"), 1);
        EXPECT_EQ (boxes.shown().back().message, "Quarzwell has been disconnected !");
        EXPECT_EQ (rig.instrument.receivedMessages().size(), before) << "nothing reached the instrument";
        EXPECT_EQ (rig.instrument.presetInSlot (5), slotBefore);
        juce::MemoryBlock fileAfter;
        file.loadFileAsData (fileAfter);
        // The file is byte for byte what it was, so the refused fetch did not write it.
        EXPECT_EQ (fileAfter, fileBefore);
        app.shutdown();
    }
}

//==============================================================================
// What the window shows of the link, with real clicks (the X pointer)

namespace
{

} // namespace

// A declined update leaves the link open but the settings unread, so the controls stay disabled
// until a lamp click reads them.
TEST_F (ApplicationTest, DecliningTheUpdateLeavesTheControlsDisabledUntilALampClickReadsThem)
{
    SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
    storeDistinctSettings (rig.instrument);
    boxes.planOkCancel (false);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());

    auto& editor = app.getMainWindow().getEditor();
    EXPECT_EQ (editor.getSettingsState(), SettingsState::notRead);
    // The editing state tells the unread settings apart from a missing connection.
    EXPECT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::settingsNotRead);
    EXPECT_TRUE (parameters (app).getNoticeText().startsWith ("SETTINGS NOT READ"));
    EXPECT_EQ (labelText (app), "Connected");
    EXPECT_TRUE (lamp (app).getToggleState());
    screenshot (app, "application-settings-not-read");

    // Every control clicked: none moves, none sends.
    gui_testing::MessageLog log;
    parameters (app).setActionListener (&log);
    const auto shownBefore = shownValues (app);
    const auto receivedBefore = rig.instrument.receivedMessages().size();
    for (auto* button : controlButtons (app))
    {
        EXPECT_FALSE (button->isEnabled());
        // Disabled buttons take the clicks without moving or sending.
        Mouse::click (*button);
    }
    Mouse::leave (app.getMainWindow());
    gui_testing::pump (100);
    EXPECT_EQ (shownValues (app), shownBefore);
    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString (", ");
    EXPECT_EQ (rig.instrument.receivedMessages().size(), receivedBefore);

    // A lamp click connects again and reads the nine settings.
    Mouse::click (lamp (app));
    Mouse::leave (app.getMainWindow());
    ASSERT_TRUE (waitUntil ([&] { return editor.getSettingsState() == SettingsState::read; }));
    EXPECT_EQ (getCommands (rig.instrument).size(), 9u);
    EXPECT_EQ (shownValues (app), distinctShown);
    EXPECT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::enabled);
    EXPECT_TRUE (lamp (app).getToggleState());

    // Now a click moves its switch and sends exactly its message.
    app.getSession().getLink().noteSignOfLife (now());
    log.messages.clear();
    // The LFO was stored as 1, so one click turns it to 0, sends "LFO  0" and leaves instrument
    // setting 5, the LFO, at 0.
    Mouse::click (parameters (app).getLfo().getSwitchButton());
    Mouse::leave (app.getMainWindow());
    ASSERT_TRUE (waitUntil ([&] { return setsReceived (rig.instrument) == 1; }));
    EXPECT_EQ (log.messages, juce::StringArray ("LFO  0"));
    EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x0f }), 1);
    EXPECT_EQ (rig.instrument.storedSetting (5), 0);
    app.shutdown();
}

// The instrument's ports exist, but it never answers the Identity Request, so it is never found.
TEST_F (ApplicationTest, ClicksWhileNotConnectedMoveNothingAndSendNothing)
{
    SimulatedRig rig (optionsFrom ("no-identity")); // there, but never found
    boxes.planOkCancel (false);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_FALSE (app.getSession().isConnected());
    EXPECT_EQ (boxes.shown().back().message, "Editing is disabled until a valid connection is made.");
    EXPECT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::notConnected);
    EXPECT_TRUE (parameters (app).getNoticeText().startsWith ("NOT CONNECTED"));
    screenshot (app, "application-not-connected");

    gui_testing::MessageLog log;
    parameters (app).setActionListener (&log);
    const auto shownBefore = shownValues (app);
    const auto receivedBefore = rig.instrument.receivedMessages().size();
    for (auto* button : controlButtons (app))
        Mouse::click (*button);
    Mouse::leave (app.getMainWindow());
    gui_testing::pump (100);
    EXPECT_EQ (shownValues (app), shownBefore);
    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString (", ");
    EXPECT_EQ (rig.instrument.receivedMessages().size(), receivedBefore);
    // The clicks add nothing to the two start-up boxes.
    EXPECT_EQ (boxes.shown().size(), 2u) << "no box for the clicks";
}

// The beats come 300 ms apart with every other one 100 ms late, giving gaps of 400 and 200 ms;
// both are under the 600 ms the gate accepts.
TEST_F (ApplicationTest, AnInstrumentBeatingEvery300msWithJitterIsNeverLost)
{
    // Gaps of 400 and 200 ms by turns.
    SimulatedRig rig (optionsFrom ("sensing-interval=300,sensing-jitter=100"));
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    ASSERT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::enabled);

    // For three seconds (ten beats), clicks at odd spacings and, between them,
    // a gated action every few milliseconds: every moment of every gap is tried.
    auto& lfo = parameters (app).getLfo().getSwitchButton();
    int clicks = 0;
    const auto start = now();
    // The loop stops early if the link drops, so the assertions after it report the drop instead
    // of running on.
    while (now() - start < 3000 && app.getSession().isConnected())
    {
        Mouse::click (lfo);
        ++clicks;
        const auto until = now() + 137;
        waitUntil ([&] {
            // XYZW is an unknown code that still goes through the gate, so each call tests whether
            // the link counts as alive at that moment without sending anything.
            app.actionListenerCallback ("XYZW ");
            // The signed cast of the unsigned difference keeps the comparison right if the counter
            // wraps during the wait.
            return ! app.getSession().isConnected() || (juce::int32) (now() - until) >= 0;
        });
    }
    Mouse::leave (app.getMainWindow());
    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_TRUE (boxes.shown().empty());
    EXPECT_GE (clicks, 5);
    // Every click's set must reach the instrument; waitUntil allows for the last ones still in
    // flight.
    EXPECT_TRUE (waitUntil ([&] { return receivedWithCommand (rig.instrument, { 0x0f }) == clicks; }))
        << receivedWithCommand (rig.instrument, { 0x0f }) << " of " << clicks << " clicks reached the instrument";
    app.shutdown();
}

// One second of silence, well over 600 ms, so the next click's set is refused and the link closes.
TEST_F (ApplicationTest, ASilentInstrumentIsLostAtTheNextClick)
{
    SimulatedRig rig (optionsFrom ("no-active-sensing"));
    storeDistinctSettings (rig.instrument);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    ASSERT_EQ (shownValues (app), distinctShown);

    // A second without a word from the instrument (its last answer came before initialise returned).
    const auto readEnd = now();
    // Only the wait matters here; its result is not checked.
    waitUntil ([&] { return now() - readEnd >= 1000; }, 5000);

    Mouse::click (parameters (app).getLfo().getSwitchButton());
    Mouse::leave (app.getMainWindow());
    ASSERT_TRUE (waitUntil ([&] { return ! app.getSession().isConnected(); }));
    ASSERT_EQ (boxes.countTitled ("Connection"), 1);
    EXPECT_EQ (boxes.shown().back().message, "Quarzwell has been disconnected !");
    EXPECT_EQ (setsReceived (rig.instrument), 0);
    // The switch is not moved by a click the gate refused, so all nine values stay as read.
    EXPECT_EQ (shownValues (app), distinctShown) << "the switch shows what the instrument holds, not the click";
    EXPECT_EQ (labelText (app), "NOT Connected");
    EXPECT_FALSE (lamp (app).getToggleState());
    EXPECT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::notConnected);
    screenshot (app, "application-disconnected");

    // From now on nothing moves.
    Mouse::click (parameters (app).getVelocitySelector().getSwitchButton());
    Mouse::leave (app.getMainWindow());
    gui_testing::pump (100);
    EXPECT_EQ (shownValues (app), distinctShown);
    EXPECT_EQ (setsReceived (rig.instrument), 0);
    // Only the "Connection" box; the later click after the drop adds none.
    EXPECT_EQ (boxes.shown().size(), 1u);
}

// Without Active Sensing, the link counts as alive because it was just opened and because the
// instrument has answered.
TEST_F (ApplicationTest, TheLinksOpeningAndAnyMessageCountAsSignsOfLife)
{
    SimulatedRig rig (optionsFrom ("no-active-sensing"));
    quarzwellEditorApplication app;
    // connect() alone opens the link, with no start-up read and no boxes.
    app.getSession().connect();
    ASSERT_TRUE (app.getSession().isConnected());

    // Nothing heard on the new input yet: an action right away goes out.
    app.actionListenerCallback ("VELO 1");
    // Nothing has come in on the new input yet, but the opening itself counts as a sign of life,
    // so this set goes out.
    EXPECT_TRUE (waitUntil ([&] { return receivedWithCommand (rig.instrument, { 0x11 }) == 1; }));

    // Silent for longer than the gate allows, then it answers a read: the
    // answers are signs of life too.
    const auto quietFrom = now();
    // 700 ms of silence: past the 600 ms the gate accepts.
    waitUntil ([&] { return now() - quietFrom >= 700; }, 5000);
    // The nine answers of this read refresh the sign of life, so the VELO 2 that follows passes.
    app.getSession().readAllSettings();
    app.actionListenerCallback ("VELO 2");
    EXPECT_TRUE (waitUntil ([&] { return receivedWithCommand (rig.instrument, { 0x11 }) == 2; }));
    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_TRUE (boxes.shown().empty());
    app.shutdown();
}

// Whether the start was unconnected or the instrument was unplugged after connecting, a cancelled
// retry must leave the lamp off together with the label.
TEST_F (ApplicationTest, TheLampAndTheLabelAgreeAfterARetryIsCancelled)
{
    struct Start
    {
        const char* what;
        const char* options;
        // With no-identity, start-up shows the question and the disabled-editing notice, both
        // titled "No instrument found"; a normal start shows neither.
        int boxesAtStart; // "No instrument found" boxes before the lamp is clicked
    };
    for (const auto& start : { Start { "not connected", "no-identity", 2 }, Start { "connected, then unplugged", "", 0 } })
    {
        SCOPED_TRACE (start.what);
        boxes.clear();
        SimulatedRig rig (optionsFrom (start.options));
        boxes.planOkCancel (false);
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_EQ (boxes.countTitled ("No instrument found"), start.boxesAtStart);
        rig.instrument.unplug();

        boxes.planOkCancel (false); // the retry question after the click: Cancel
        Mouse::click (lamp (app));
        Mouse::leave (app.getMainWindow());
        // The lamp click brings two more boxes of that title: the retry question, answered Cancel,
        // and the notice.
        ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("No instrument found") == start.boxesAtStart + 2; }));
        gui_testing::pump (60);
        EXPECT_FALSE (app.getSession().isConnected());
        EXPECT_EQ (labelText (app), "NOT Connected");
        EXPECT_FALSE (lamp (app).getToggleState()) << "the lamp is lit exactly when the label says Connected";
        app.shutdown();
    }
}

// An action that arrives while the start-up read waits for a reply must neither start its own work
// nor upset the read.
TEST_F (ApplicationTest, NothingTakesTheLinkWhileTheConnectTimeReadWaits)
{
    const auto presetFile = root.getChildFile ("documents").getChildFile ("Lead.preset");
    presetFile.getParentDirectory().createDirectory();
    {
        Preset lead;
        for (int i = 0; i < presetSize; ++i)
            static_cast<uint8_t*> (lead.getBlock().getData())[i] = (uint8_t) (i % 100);
        ASSERT_TRUE (saveToFile (lead, presetFile));
    }
    const auto fetched = root.getChildFile ("documents").getChildFile ("Fetched.preset");

    struct Case
    {
        const char* what;
        std::function<void (quarzwellEditorApplication&)> action;
    };
    const Case cases[] = {
        { "a lamp click", [] (quarzwellEditorApplication& app) {
             Mouse::click (lamp (app));
             Mouse::leave (app.getMainWindow());
         } },
        { "FIRM ", [] (quarzwellEditorApplication& app) { app.getMainWindow().getEditor().sendActionMessage ("FIRM "); } },
        { "DRLT ", [&] (quarzwellEditorApplication& app) {
             app.getMainWindow().getEditor().sendActionMessage ("DRLT 3 " + fetched.getFullPathName());
         } },
        { "DRSL ", [&] (quarzwellEditorApplication& app) {
             app.getMainWindow().getEditor().sendActionMessage ("DRSL 3 " + presetFile.getFullPathName());
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        boxes.clear();
        // Each answer is 120 ms late, which leaves time to act in the middle of the read.
        SimulatedRig rig (optionsFrom ("late-reply=120")); // each get waits 120 ms
        storeDistinctSettings (rig.instrument);
        quarzwellEditorApplication app;
        gui_testing::MessageLog heard;
        // Listens beside the dispatcher, to prove the action really was sent.
        app.getMainWindow().getEditor().addActionListener (&heard);

        // While the third get waits for its answer.
        gui_testing::WhenThen duringTheRead ([&] { return getCommands (rig.instrument).size() == 3; }, [&] { c.action (app); });
        app.initialise ({});
        // The action ran, so the test did not pass merely because the read finished first.
        ASSERT_TRUE (duringTheRead.done);
        gui_testing::pump (100);

        EXPECT_EQ (heard.messages.size(), 1) << "the action reached the dispatcher";
        EXPECT_EQ (getCommands (rig.instrument), std::vector<int> ({ 0x06, 0x08, 0x0a, 0x10, 0x26, 0x0c, 0x0e, 0x12, 0x14 }))
            << "one read, no second one inside it";
        EXPECT_EQ (shownValues (app), distinctShown) << "each get took the reply to its own request";
        // Update and preset-transfer commands, none of which may have reached the instrument.
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00, 0x15, 0x19, 0x1a, 0x1b }), 0)
            << "no update, no preset transfer";
        EXPECT_FALSE (rig.instrument.isInBootLoader());
        // The deferred fetch never created its file.
        EXPECT_FALSE (fetched.exists());
        EXPECT_TRUE (app.getSession().isConnected());
        EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState(), SettingsState::read);
        EXPECT_EQ (labelText (app), "Connected");
        EXPECT_TRUE (lamp (app).getToggleState());
        EXPECT_TRUE (boxes.shown().empty());
        app.shutdown();
    }
}

//==============================================================================
// Direct control of the program against the simulated instrument: what
// reached it is read from its trace file by a decoder of the test's own.
namespace
{
// A set as recorded in the trace: its command byte and value byte.
struct TracedSet
{
    int command, value;
    bool operator== (const TracedSet& other) const { return command == other.command && value == other.value; }
};

// Each " in " line of the trace that holds a set: F0 00 22 51 04 01 ss 01 cc vv F7.
std::vector<TracedSet> setsInTrace (const juce::File& trace)
{
    std::vector<TracedSet> sets;
    for (auto& line : juce::StringArray::fromLines (trace.loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        if (fields.size() != 13 || fields[1] != "in")
            continue;
        std::vector<int> b;
        for (int i = 2; i < fields.size(); ++i)
            b.push_back (fields[i].getHexValue32());
        const std::vector<int> head { 0xF0, 0x00, 0x22, 0x51, 0x04, 0x01 };
        // Only frames with the fixed head, 0x01 at byte 7 and the end byte at position 10 are
        // sets; gets and Active Sensing are skipped.
        if (std::equal (head.begin(), head.end(), b.begin()) && b[7] == 0x01 && b[10] == 0xF7)
            sets.push_back ({ b[8], b[9] });
    }
    return sets;
}

} // namespace

// Each input, a menu choice or a wheel notch, must put exactly one set in the trace and change
// exactly that setting.
TEST_F (ApplicationTest, TheValueMenuAndTheWheelEachSendExactlyOneMessage)
{
    const auto trace = root.getChildFile ("trace.log");
    root.createDirectory();
    SimulatedRig rig (optionsFrom (("trace=" + trace.getFullPathName()).toRawUTF8()));
    // Stored values are zero-based channels: 3 is channel 4.
    rig.instrument.storeSetting (0, 16); // receive: all channels
    rig.instrument.storeSetting (1, 3);  // transmit: channel 4
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_EQ (parameters (app).getEditing(), GUIParametersTab::Editing::enabled);
    // The start-up read consists only of gets, so the trace has no sets yet.
    ASSERT_TRUE (setsInTrace (trace).empty());
    auto& chooser = parameters (app).getMidiChooser();

    // The receive knob's menu: "Channel 5".
    juce::Array<juce::Component*> before;
    // The components on the desktop now, so the popup menu can be found as the window that opens
    // after them.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.add (juce::Desktop::getInstance().getComponent (i));
    Mouse::rightClick (chooser.getMidiInButton());
    juce::Component* menu = nullptr;
    ASSERT_TRUE (waitUntil ([&] { return (menu = gui_testing::windowOpenedSince (before)) != nullptr; })) << "no menu";
    // The menu ignores clicks in its first moments.
    gui_testing::pump (300); // the menu takes no click in its first moments
    ASSERT_GT (menu->getNumChildComponents(), 6);
    app.getSession().getLink().noteSignOfLife (now());
    // Item 6 counts the title, All and Channel 1 to Channel 5, so it is Channel 5; stored
    // zero-based, that is 4.
    Mouse::click (*menu->getChildComponent (6)); // the setting's name, All, Channel 1 .. Channel 5
    ASSERT_TRUE (waitUntil ([&] { return ! setsInTrace (trace).empty(); }));
    // Extra time for any second set to show up in the trace, which the exact comparison would then
    // catch.
    gui_testing::pump (300);
    EXPECT_EQ (setsInTrace (trace), std::vector<TracedSet> ({ { 0x05, 0x04 } }));
    EXPECT_EQ (rig.instrument.storedSetting (0), 4);
    EXPECT_EQ (chooser.getMidiInValue(), 4u);

    // One notch up on the transmit knob: channel 5.
    app.getSession().getLink().noteSignOfLife (now());
    // One notch up moves transmit from 3 to 4, that is, channel 4 to channel 5.
    Mouse::turnWheel (chooser.getMidiOutButton(), true);
    ASSERT_TRUE (waitUntil ([&] { return setsInTrace (trace).size() == 2; }));
    gui_testing::pump (300);
    EXPECT_EQ (setsInTrace (trace), std::vector<TracedSet> ({ { 0x05, 0x04 }, { 0x07, 0x04 } }));
    EXPECT_EQ (rig.instrument.storedSetting (1), 4);
    Mouse::leave (app.getMainWindow());
    app.shutdown();
}

//==============================================================================
// The update's questions as the window program shows them, answered with a
// real click; a picture of each under test-output/.
namespace
{
// The modal AlertWindow with this title that is on screen, or null while none is.
juce::AlertWindow* boxTitled (const juce::String& title)
{
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (manager.getModalComponent (i)))
            if (box->getName() == title && box->isShowing())
                return box;
    return nullptr;
}

// Once a box of that title is up: its picture saved, then a click on a button.
struct AnswerBox : gui_testing::WhenThen
{
    AnswerBox (const juce::String& title, const juce::String& button, const juce::String& picture = {})
        : gui_testing::WhenThen ([title] { return boxTitled (title) != nullptr; },
                    [title, button, picture] {
                        auto* box = boxTitled (title);
                        gui_testing::pump (60);
                        if (picture.isNotEmpty())
                            gui_testing::saveImage (box->createComponentSnapshot (box->getLocalBounds()),
                                                    gui_testing::outputFolder().getChildFile (picture + ".png"));
                        for (auto* child : box->getChildren())
                            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == button)
                            {
                                Mouse::click (*b);
                                return;
                            }
                        ADD_FAILURE() << "no button " << button << " on " << title;
                    })
    {
    }
};
} // namespace

// The real window dialogs, answered by clicking them, for the three update questions.
TEST_F (ApplicationTest, TheUpdateQuestionsAsShown)
{
    WindowDialogs windowDialogs;
    // These replace the scripted boxes for the whole test; the last line puts those back.
    setDialogs (&windowDialogs);
    {
        SCOPED_TRACE ("the start-up offer");
        SimulatedRig rig (optionsFrom ("version=1.0.0.7"));
        AnswerBox question ("Firmware version", "Cancel", "question-outdated-firmware");
        quarzwellEditorApplication app;
        app.initialise ({});
        EXPECT_TRUE (question.done);
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00 }), 0);
        app.shutdown();
    }
    {
        SCOPED_TRACE ("the update button");
        SimulatedRig rig;
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_TRUE (app.getSession().isConnected());
        AnswerBox question ("Firmware update", "Cancel", "question-update-button");
        app.actionListenerCallback ("FIRM ");
        EXPECT_TRUE (question.done);
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x00 }), 0);
        EXPECT_TRUE (app.getSession().isConnected());
        app.shutdown();
    }
    {
        SCOPED_TRACE ("the boot loader's offer");
        SimulatedRig rig (optionsFrom ("bootloader"));
        AnswerBox offer ("Quarzwell in its boot loader", "Cancel", "question-boot-loader-offer");
        // In the boot-loader case, a Cancel leads on to the disabled-editing notice, titled "No
        // instrument found", which is answered with OK.
        AnswerBox disabled ("No instrument found", "OK");
        quarzwellEditorApplication app;
        app.initialise ({});
        EXPECT_TRUE (offer.done && disabled.done);
        EXPECT_FALSE (app.getSession().isConnected());
        EXPECT_EQ (receivedWithCommand (rig.instrument, { 0x01 }), 0);
    }
    setDialogs (&boxes);
}

#if ! JUCE_WINDOWS // the ALSA sequencer's device node; Windows' MIDI system is part of every installation
namespace
{
// Ports of the system that lists none because its sequencer is not there: the
// check of the device node is the real one, on a node that does not exist.
struct PortsWithoutMidiSystem : VirtualMidiPorts
{
    MidiSystemState reach() override { return midiSystemStateAt ("/nonexistent/snd/seq"); }
};
} // namespace

// Without a MIDI system, the retry box explains how to load the sequencer instead of giving cable
// advice; once any port is listed, the usual question comes back.
TEST_F (ApplicationTest, WithoutAMidiSystemTheBoxSaysSoAndWhatToDo)
{
    PortsWithoutMidiSystem noSystem;
    setMidiPorts (&noSystem);
    boxes.planOkCancel (false);
    quarzwellEditorApplication app;
    app.initialise ({});

    ASSERT_GE (boxes.shown().size(), 1u);
    const auto box = boxes.shown()[0];
    EXPECT_EQ (box.title, "No instrument found");
    EXPECT_TRUE (box.message.startsWith ("The computer's MIDI system can't be reached: there is no ALSA sequencer "
                                         "(/nonexistent/snd/seq). Load its kernel module with \"sudo modprobe snd-seq\""))
        << box.message;
    EXPECT_TRUE (box.message.endsWith ("\n\nDo you want to retry ?"));
    // A message about USB would send the user after the cable when no cable would help.
    EXPECT_FALSE (box.message.contains ("USB")) << "no cable would help";
    EXPECT_EQ (labelText (app), "NOT Connected");
    app.shutdown();
    setMidiPorts (nullptr);

    // A port listed (a simulated instrument's, where there is no system) is asked as ever.
    SimulatedRig rig (optionsFrom ("no-identity"));
    boxes.clear();
    boxes.planOkCancel (false);
    quarzwellEditorApplication withPorts;
    withPorts.initialise ({});
    ASSERT_GE (boxes.shown().size(), 1u);
    EXPECT_EQ (boxes.shown()[0].message, retryLines.joinIntoString ("\n"));
    withPorts.shutdown();
}
#endif

// The instrument is plugged in and pulled out twice after start-up; each time the program connects
// and reads on its own and reports the loss without a box.
TEST_F (ApplicationTest, PluggedInAfterStartItConnectsPulledOutItSaysSoAndAgain)
{
    // A silent port (as ALSA's "Midi Through") is listed throughout; the instrument is not there at start.
    VirtualMidiPorts ports;
    std::atomic<int> throughRequests { 0 };
    ports.addSource ("Midi Through Port-0");
    // Counts every message sent to the through port, so the test sees whether the program searches
    // it again.
    ports.addSink ("Midi Through Port-0", [&] (const juce::MidiMessage&) { ++throughRequests; });
    SimulatedInstrument instrument;
    storeDistinctSettings (instrument);
    setMidiPorts (&ports);

    boxes.planOkCancel (false);
    quarzwellEditorApplication app;
    app.initialise ({});
    // The retry question, answered Cancel, and "Editing is disabled...".
    ASSERT_EQ (boxes.shown().size(), 2u);
    EXPECT_EQ (boxes.shown()[0].kind, DialogKind::okCancel);
    EXPECT_EQ (boxes.shown()[0].title, "No instrument found");
    EXPECT_EQ (labelText (app), "NOT Connected");
    const int askedAtStart = throughRequests;
    // The start-up search must have asked the through port at least once.
    EXPECT_GT (askedAtStart, 0);

    // An unchanged port list asks nothing: two listings go by.
    gui_testing::pump (2500);
    EXPECT_EQ (throughRequests, askedAtStart) << "a port known to be silent was asked again";
    EXPECT_EQ (boxes.shown().size(), 2u);

    for (int plugging = 1; plugging <= 2; ++plugging)
    {
        SCOPED_TRACE ("plugged in, time " + juce::String (plugging));
        instrument.attachTo (ports);
        // The cumulative get count: nine after the first plug-in, eighteen after the second.
        ASSERT_TRUE (waitUntil ([&] { return getCommands (instrument).size() == 9u * (size_t) plugging; }, 10000));
        ASSERT_TRUE (waitUntil ([&] { return labelText (app) == "Connected"; }));
        EXPECT_TRUE (app.getSession().isConnected());
        EXPECT_EQ (shownValues (app), distinctShown);
        EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState(), SettingsState::read);
        // Only newly listed ports are searched, so the through port is not asked again.
        EXPECT_EQ (throughRequests, askedAtStart) << "only the new ports are searched";
        if (plugging == 1)
            screenshot (app, "plugged-in-after-start");

        const auto pulled = now();
        instrument.unplug();
        // Within 1 s; the wait is generous, and the time it took is logged.
        ASSERT_TRUE (waitUntil ([&] { return labelText (app) == "NOT Connected"; }, 5000));
        ::testing::Test::RecordProperty ("not_connected_after_ms_" + std::to_string (plugging), (int) (now() - pulled));
        EXPECT_FALSE (app.getSession().isConnected());
        EXPECT_FALSE (lamp (app).getToggleState());
        // Still only the two start-up boxes: the loss is shown by the label and the lamp alone.
        EXPECT_EQ (boxes.shown().size(), 2u) << "no box after the one at start";
    }
    screenshot (app, "pulled-out");
    app.shutdown();
    setMidiPorts (nullptr);
}
