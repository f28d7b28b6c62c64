// Golden traces: every byte that passes between the program and the
// simulated instrument, both ways and in order, for the exchanges a musician
// makes most (the connect-time read, a click on each control, a preset fetch
// and send, a backup of slots 0-3 by the tool, a firmware update). The
// expected traces under tests/golden/ were recorded from the program and are
// compared whole: a change of the code inside must leave what goes over the
// wire as it was. Times and Active Sensing (whose count depends on timing)
// are left out.
//
// To record them again after a deliberate change of the protocol:
//   QUARZWELL_RECORD_GOLDEN=1 ./golden_tests

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "ToolProcess.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIParametersTab.h"
#include "app/MainAppWindow.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"
#include "device/SysEx.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"
#include "sim/SimulatorOptions.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// "in F0 00 22 51 ..." per message, Active Sensing left out.
juce::StringArray messagesIn (const juce::File& trace)
{
    juce::StringArray messages;
    for (auto& line : juce::StringArray::fromLines (trace.loadFileAsString()))
    {
        const auto withoutTime = line.fromFirstOccurrenceOf (" ", false, false);
        if (withoutTime.isNotEmpty() && ! withoutTime.endsWith (" FE"))
            messages.add (withoutTime);
    }
    return messages;
}

juce::File goldenFile (const juce::String& scenario)
{
    return juce::File (QUARZWELL_GOLDEN_DIR).getChildFile (scenario + ".trace");
}

bool recording()
{
    return juce::SystemStats::getEnvironmentVariable ("QUARZWELL_RECORD_GOLDEN", {}).isNotEmpty();
}

// Compares the scenario's trace with its golden file (or writes that file
// when recording), pointing at the first message that differs.
void expectGolden (const juce::String& scenario, const juce::File& trace)
{
    const auto actual = messagesIn (trace);
    ASSERT_FALSE (actual.isEmpty()) << scenario << ": nothing was traced";
    const auto golden = goldenFile (scenario);
    if (recording())
    {
        ASSERT_TRUE (golden.replaceWithText (actual.joinIntoString ("\n") + "\n", false, false, "\n"));
        return;
    }
    ASSERT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
    juce::StringArray expected;
    expected.addLines (golden.loadFileAsString().trimEnd());
    for (int i = 0; i < juce::jmin (expected.size(), actual.size()); ++i)
        ASSERT_EQ (actual[i], expected[i]) << scenario << ": message " << i + 1 << " differs";
    EXPECT_EQ (actual.size(), expected.size()) << scenario << ": another number of messages";
}

class GoldenTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("golden");
        root.createDirectory();
        trace = root.getChildFile ("trace.log");
        places = std::make_unique<FolderPlaces> (root);
        places->executableFolder().createDirectory();
        juce::File (QUARZWELL_RELEASE_FILE)
            .copyFileTo (places->executableFolder().getChildFile (HWUpdater::releaseFileName));
        setDialogs (&boxes);
        setPlaces (places.get());
        savedTiming = linkTiming();
        linkTiming().bootLoaderWait = 200;
        // Every scenario starts its messages' sequence numbers at 0.
        setSequence (0);
    }

    void TearDown() override
    {
        linkTiming() = savedTiming;
        setPlaces (nullptr);
        setDialogs (nullptr);
        root.deleteRecursively();
    }

    SimulatorOptions options (const juce::String& more = {}) const
    {
        SimulatorOptions parsed;
        juce::String error;
        EXPECT_TRUE (SimulatorOptions::parse ("trace=" + trace.getFullPathName() + more, parsed, error)) << error;
        return parsed;
    }

    static void storeSettings (SimulatedInstrument& instrument)
    {
        const uint8_t stored[9] = { 4, 9, 2, 2, 1, 1, 2, 1, 1 };
        for (int i = 0; i < 9; ++i)
            instrument.storeSetting (i, stored[i]);
    }

    static PresetSlots::Preset sound (int seed)
    {
        PresetSlots::Preset preset;
        for (size_t i = 0; i < preset.size(); ++i)
            preset[i] = (uint8_t) ((i * 7 + (size_t) seed) & 0x7f);
        return preset;
    }

    juce::File root, trace;
    std::unique_ptr<FolderPlaces> places;
    ScriptedDialogs boxes;
    LinkTiming savedTiming;
};
} // namespace

TEST_F (GoldenTraceTest, ConnectTimeRead)
{
    SimulatedRig rig (options());
    storeSettings (rig.instrument);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    app.shutdown();
    expectGolden ("connect-read", trace);
}

TEST_F (GoldenTraceTest, AClickOnEachControl)
{
    SimulatedRig rig (options());
    storeSettings (rig.instrument);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = app.getMainWindow().getEditor().getParametersTab();
    // Both knobs, then the seven switches of the panels.
    juce::Button* buttons[] = { &tab.getMidiChooser().getMidiInButton(),  &tab.getMidiChooser().getMidiOutButton(),
                                &tab.getInputGain().getSwitchButton(),    &tab.getLfo().getSwitchButton(),
                                &tab.getArpHold().getSwitchButton(),      &tab.getKeyboard().getMKeyButton(),
                                &tab.getKeyboard().getLKeyButton(),       &tab.getVelocitySelector().getSwitchButton(),
                                &tab.getAftertouchSelector().getSwitchButton() };
    for (auto* button : buttons)
    {
        const auto before = rig.instrument.receivedMessages().size();
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        button->triggerClick();
        ASSERT_TRUE (waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }))
            << button->getName().toStdString();
    }
    app.shutdown();

    // Decoded on their own: one set each (F0 00 22 51 04 01 seq 01 command
    // value F7), every control one step on from the value it was read at.
    juce::StringArray sets;
    for (auto& message : messagesIn (trace))
        if (message.startsWith ("in F0 00 22 51 04 01 ") && message.length() == 35 && message.substring (24, 26) == "01")
            sets.add (message.substring (27, 32));
    EXPECT_EQ (sets, juce::StringArray ({ "05 05", "07 0A", "09 00", "0F 00", "25 00", "0B 00", "0D 00", "11 00", "13 02" }));
    expectGolden ("clicks", trace);
}

TEST_F (GoldenTraceTest, APresetFetchAndSend)
{
    SimulatedRig rig (options());
    rig.instrument.storePresetInSlot (3, sound (3));
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    const auto file = root.getChildFile ("Bass.preset");

    app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRLT 3 " + file.getFullPathName());
    ASSERT_TRUE (file.existsAsFile());
    app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
    app.actionListenerCallback ("DRSL 12 " + file.getFullPathName());
    ASSERT_TRUE (waitUntil ([&] { return rig.instrument.presetInSlot (12) == sound (3); }));
    // The store is never answered: the slot is fetched back before "stored" is said.
    EXPECT_EQ (boxes.countTitled ("Send to slot :"), 1);
    EXPECT_EQ (boxes.shown().size(), 1u);
    app.shutdown();
    expectGolden ("preset-fetch-send", trace);
}

TEST_F (GoldenTraceTest, AFirmwareUpdate)
{
    SimulatedRig rig (options (",version=1.0.1.0"));
    storeSettings (rig.instrument);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    boxes.planOkCancel (true);
    app.actionListenerCallback ("FIRM ");
    EXPECT_EQ (boxes.countTitled ("Firmware update: complete"), 1);
    ASSERT_TRUE (app.getSession().isConnected());
    app.shutdown();
    expectGolden ("firmware-update", trace);
}

// The tool, as a child process with the simulator of its own.
TEST_F (GoldenTraceTest, TheToolBacksUpSlots0To3)
{
    const auto folder = root.getChildFile ("slots");
    const auto input = root.getChildFile ("in.txt"), output = root.getChildFile ("out.txt"),
               error = root.getChildFile ("err.txt");
    ASSERT_TRUE (input.replaceWithText ({}));
    std::vector<std::string> environment;
    for (auto& entry : ToolProcess::currentEnvironment())
        if (entry.rfind ("QUARZWELL_SIMULATOR=", 0) != 0)
            environment.push_back (entry);
    environment.push_back ("QUARZWELL_SIMULATOR=trace=" + trace.getFullPathName().toStdString());
    ToolProcess tool;
    ASSERT_TRUE (tool.start (QUARZWELL_TOOL, { "preset", "backup", folder.getFullPathName().toStdString(), "--slots", "0-3" },
                             environment, input, output, error))
        << tool.whyNotStarted();
    const auto code = tool.waitForExit (120000); // until it ends
    if (! code)
        tool.forceEnd();
    ASSERT_EQ (code, std::optional<int> (0)) << output.loadFileAsString() << error.loadFileAsString();
    expectGolden ("tool-slot-backup", trace);
}
