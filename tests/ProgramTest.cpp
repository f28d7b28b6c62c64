#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

using testing_support::waitUntil;

// The real program, started as its own process with the simulated instrument,
// on the X display that the tests run under; driven with real X input.
namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output.trim();
}

juce::String findWindow (const juce::String& titlePattern)
{
    return run ({ "xdotool", "search", "--onlyvisible", "--name", titlePattern }).upToFirstOccurrenceOf ("\n", false, false);
}

class RunningProgram
{
public:
    explicit RunningProgram (const juce::File& trace)
    {
        setenv ("QUARZWELL_SIMULATOR", ("trace=" + trace.getFullPathName()).toRawUTF8(), 1);
        started = process.start (juce::StringArray { QUARZWELL_PROGRAM }, 0);
    }

    ~RunningProgram()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (10000);
    }

    bool started = false;
    juce::ChildProcess process;
};

// The last of the nine gets of the connect-time read has reached the instrument.
bool settingsWereRead (const juce::File& trace)
{
    return trace.loadFileAsString().contains (" in F0 00 22 51 04 01 08 00 14 F7");
}

// An Active Sensing byte went out after the instrument answered the last get,
// so the program's own input was open to hear it. Until the program has heard
// one, a click is refused as coming from a silent instrument.
bool activeSensingFollowedTheRead (const juce::File& trace)
{
    const auto log = trace.loadFileAsString();
    const auto lastReply = log.indexOf (" out F0 00 22 51 04 01 08 01 ");
    return lastReply >= 0 && log.indexOf (lastReply, " out FE") >= 0;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        trace = juce::File::createTempFile ("trace.log");
    }
    void TearDown() override { trace.deleteFile(); }

    juce::File trace;
};
} // namespace

TEST_F (ProgramTest, ASecondStartQuitsAndTheRunningOneSaysSo)
{
    RunningProgram first (trace);
    ASSERT_TRUE (first.started);
    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (trace); }, 60000)) << trace.loadFileAsString();

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (juce::StringArray { QUARZWELL_PROGRAM }, 0));
    ASSERT_TRUE (second.waitForProcessToFinish (60000)) << "the second start must quit";

    EXPECT_TRUE (waitUntil ([&] { return findWindow ("^Multiple instance$").isNotEmpty(); }, 30000));
    EXPECT_TRUE (first.process.isRunning());
}

TEST_F (ProgramTest, AClickOnASwitchReachesTheInstrument)
{
    RunningProgram program (trace);
    ASSERT_TRUE (program.started);
    ASSERT_TRUE (waitUntil ([&] { return activeSensingFollowedTheRead (trace); }, 60000)) << trace.loadFileAsString();

    const auto window = findWindow ("^Quarzwell Connection$");
    ASSERT_TRUE (window.isNotEmpty());
    // The LFO key retrigger switch: its panel at (439, 106) in the parameters
    // tab, which starts below the 30-pixel tab bar.
    run ({ "xdotool", "mousemove", "--sync", "--window", window, "454", "170", "click", "1" });

    const std::regex lfoSet (R"( in F0 00 22 51 04 01 [0-9A-F]{2} 01 0F 0[01] F7)");
    EXPECT_TRUE (waitUntil ([&] {
        return std::regex_search (trace.loadFileAsString().toStdString(), lfoSet);
    }, 30000)) << "boxes up: \"" << findWindow ("^(Connection|No instrument found|Update error)$") << "\"\n"
                << trace.loadFileAsString();
}
