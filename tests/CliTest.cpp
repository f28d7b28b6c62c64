// The command-line tool, run as a child process against the simulated
// instrument (QUARZWELL_SIMULATOR), without an X display.

#include "TestSupport.h"

#include "datafile/DataFile.h"
#include "device/Settings.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/ConsoleDialogs.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"
#include "sim/SimulatedPresetSlots.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <map>

extern char** environ;

using namespace testing_support;

namespace
{
std::vector<uint8_t> distinctPreset();

struct ToolRun
{
    int exitCode = -1;
    juce::String out, err;
};

// One message of a simulator trace: "in" (sent by the tool) or "out".
struct TracedMessage
{
    juce::String direction;
    std::vector<uint8_t> bytes;
};

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = juce::File (QUARZWELL_TEST_OUTPUT_DIR).getChildFile ("cli").getChildFile (
            juce::String (info->test_suite_name()) + "." + info->name());
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        trace = folder.getChildFile ("trace.log");
    }

    // The simulator's options with this test's trace file.
    juce::String simulator (const juce::String& options = {}) const
    {
        return "trace=" + trace.getFullPathName() + (options.isEmpty() ? "" : "," + options);
    }

    // Runs the tool with the given arguments; QUARZWELL_SIMULATOR set to
    // `simulatorSetting` unless it is null. Never an X display; the standard
    // input is empty (not a terminal) unless text is given.
    ToolRun run (std::vector<juce::String> args, const juce::String* simulatorSetting, const juce::String& input = {})
    {
        std::vector<std::string> arguments;
        for (auto& a : args)
            arguments.push_back (a.toStdString());
        const auto setting = simulatorSetting != nullptr ? simulatorSetting->toStdString() : std::string();
        return runWithBytes (std::move (arguments), simulatorSetting != nullptr ? &setting : nullptr, input);
    }

    // As run, with arguments and setting as raw bytes, which need not be text.
    ToolRun runWithBytes (std::vector<std::string> args, const std::string* simulatorSetting,
                          const juce::String& input = {})
    {
        const auto outFile = folder.getChildFile ("out.txt"), errFile = folder.getChildFile ("err.txt");
        const auto inFile = folder.getChildFile ("in.txt");
        inFile.replaceWithText (input);

        std::vector<std::string> arguments { QUARZWELL_TOOL };
        arguments.insert (arguments.end(), args.begin(), args.end());
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry (*e);
            if (! entry.startsWith ("DISPLAY=") && ! entry.startsWith ("QUARZWELL_SIMULATOR="))
                environment.push_back (*e);
        }
        if (simulatorSetting != nullptr)
            environment.push_back ("QUARZWELL_SIMULATOR=" + *simulatorSetting);

        auto pointers = [] (std::vector<std::string>& strings) {
            std::vector<char*> p;
            for (auto& s : strings)
                p.push_back (s.data());
            p.push_back (nullptr);
            return p;
        };
        auto argv = pointers (arguments), envp = pointers (environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, inFile.getFullPathName().toRawUTF8(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn (&pid, QUARZWELL_TOOL, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);

        ToolRun result;
        if (spawned != 0)
        {
            ADD_FAILURE() << "could not start " << QUARZWELL_TOOL;
            return result;
        }
        int status = 0;
        const bool ended = waitUntil ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, 120000);
        if (! ended)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            ADD_FAILURE() << "the tool did not end within two minutes";
        }
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        result.out = outFile.loadFileAsString();
        // A debug build of JUCE greets with its version on the standard error.
        result.err = errFile.loadFileAsString();
        if (result.err.startsWith ("JUCE v"))
            result.err = result.err.fromFirstOccurrenceOf ("\n", false, false);
        return result;
    }

    ToolRun withSimulator (std::vector<juce::String> args, const juce::String& options = {},
                           const juce::String& input = {})
    {
        const auto setting = simulator (options);
        return run (std::move (args), &setting, input);
    }

    ToolRun withoutSimulator (std::vector<juce::String> args) { return run (std::move (args), nullptr); }

    std::vector<TracedMessage> traced (const juce::String& direction) const
    {
        std::vector<TracedMessage> messages;
        juce::StringArray lines;
        trace.readLines (lines);
        for (auto& line : lines)
        {
            juce::StringArray parts;
            parts.addTokens (line, " ", {});
            if (parts.size() < 3 || parts[1] != direction)
                continue;
            TracedMessage m { parts[1], {} };
            for (int i = 2; i < parts.size(); ++i)
                m.bytes.push_back ((uint8_t) parts[i].getHexValue32());
            messages.push_back (m);
        }
        return messages;
    }

    // The frames with this command byte that the tool sent.
    std::vector<std::vector<uint8_t>> sentWithCommand (uint8_t command) const
    {
        std::vector<std::vector<uint8_t>> found;
        for (auto& m : traced ("in"))
            if (m.bytes.size() >= 10 && m.bytes[0] == 0xf0 && m.bytes[1] == manufacturerId[0] && m.bytes[8] == command)
                found.push_back (m.bytes);
        return found;
    }

    // The value bytes of the set commands sent, by command.
    std::map<uint8_t, std::vector<uint8_t>> setsSent() const
    {
        std::map<uint8_t, std::vector<uint8_t>> sets;
        for (auto& info : settingsTable)
            for (auto& frame : sentWithCommand (info.setCommand))
                sets[info.setCommand].push_back (frame[9]);
        return sets;
    }

    // The data bytes of the preset packets (16, 17) that went one way, decoded.
    std::vector<uint8_t> presetBytes (const juce::String& direction) const
    {
        std::vector<uint8_t> bytes;
        for (auto& m : traced (direction))
        {
            if (m.bytes.size() < 11 || m.bytes[0] != 0xf0 || (m.bytes[8] != 0x16 && m.bytes[8] != 0x17))
                continue;
            SysExBuffer packet;
            uint8_t data[maxPackedPayload];
            const int n = m.bytes[7];
            if (n < 1 || n > maxPackedPayload || ! packet.assign (m.bytes.data(), (int) m.bytes.size())
                || packet.unpackAt (data, n, 9, (int) m.bytes.size() - 11) != 0)
                continue; // damaged on purpose by a fault; sent again
            bytes.insert (bytes.end(), data, data + n);
        }
        return bytes;
    }

    // A keyed data file written with the real container code.
    juce::File dataFile (const juce::String& name, const char* key, const std::vector<uint8_t>& payload) const
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        {
            DataFile data (file, key, std::numeric_limits<juce::int64>::max(), DataFile::IfMissing::startEmpty);
            data.getOutputStream()->write (payload.data(), payload.size());
        }
        return file;
    }

    // A file of `size` bytes that begins as a valid data file of the key; the
    // rest is a hole, so that no gigabytes are written.
    juce::File sparseDataFile (const juce::String& name, const char* key, juce::int64 size) const
    {
        const auto file = dataFile (name, key, distinctPreset());
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        EXPECT_EQ (file.getSize(), size);
        return file;
    }

    juce::File folder, trace;
};

std::vector<uint8_t> distinctPreset()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < presetSize; ++i)
        bytes.push_back ((uint8_t) (255 - 3 * i));
    return bytes;
}

std::vector<uint8_t> bytesOfBlock (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// The simulated instrument's settings when it starts.
const char* const defaultSettings = "receive-channel=0 (channel 1)\n"
                                    "transmit-channel=0 (channel 1)\n"
                                    "audio-gate-threshold=1 (Medium)\n"
                                    "note-priority=0 (Last)\n"
                                    "legato-mode=1 (On)\n"
                                    "lfo-key-retrigger=1 (On)\n"
                                    "velocity-response=1 (Curve 2)\n"
                                    "aftertouch-response=0 (Curve 1)\n"
                                    "arpeggiator-hold=0 (Off)\n";
} // namespace

//==============================================================================
TEST_F (CliTest, HelpVersionAndUsageErrors)
{
    const auto help = withoutSimulator ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (auto* command : { "list", "detect", "get", "set", "backup", "restore", "preset", "firmware" })
        EXPECT_TRUE (help.out.contains (command)) << command;
    EXPECT_TRUE (help.out.contains ("Exit codes"));

    for (auto* command : { "list", "detect", "get", "set", "backup", "restore", "preset", "preset pull", "preset push",
                           "preset show", "preset check", "firmware", "firmware check", "firmware update" })
    {
        juce::StringArray words;
        words.addTokens (command, " ", {});
        std::vector<juce::String> args (words.begin(), words.end());
        args.push_back ("--help");
        const auto sub = withoutSimulator (args);
        EXPECT_EQ (sub.exitCode, 0) << command;
        EXPECT_TRUE (sub.out.contains ("Usage")) << command;
    }

    const auto version = withoutSimulator ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.out.startsWith ("quarzwell 1.")) << version.out;

    const std::vector<std::vector<juce::String>> misuses {
        {}, { "frobnicate" }, { "set" }, { "backup" }, { "get", "--colour" }, { "restore", "a", "b" },
        { "preset" }, { "preset", "pull", "128", "x.preset" }, { "preset", "push", "x.preset", "-1" },
        { "preset", "push", "x.preset", "128" },
        { "preset", "pull", "three", "x.preset" }, { "firmware" }, { "firmware", "flash" },
    };
    for (auto& args : misuses)
    {
        const auto r = withoutSimulator (args);
        EXPECT_EQ (r.exitCode, 1) << juce::StringArray (args.data(), (int) args.size()).joinIntoString (" ");
        EXPECT_TRUE (r.err.isNotEmpty());
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
    }
}

TEST_F (CliTest, ListsTheSimulatorOnlyWhenAskedForAndNamesABadOptionOnce)
{
    const auto with = withSimulator ({ "list" });
    EXPECT_EQ (with.exitCode, 0) << with.err;
    EXPECT_EQ (with.out.indexOf ("MIDI inputs:"), 0) << with.out;
    const auto outputs = with.out.indexOf ("MIDI outputs:");
    ASSERT_GT (outputs, 0);
    EXPECT_TRUE (with.out.substring (0, outputs).contains ("Quarzwell Simulator"));
    EXPECT_TRUE (with.out.substring (outputs).contains ("Quarzwell Simulator"));

    EXPECT_FALSE (withoutSimulator ({ "list" }).out.contains ("Quarzwell Simulator"));

    const auto bad = withSimulator ({ "list" }, "colour=red");
    EXPECT_EQ (bad.exitCode, 0);
    EXPECT_FALSE (bad.out.contains ("Quarzwell Simulator"));
    EXPECT_EQ (bad.err.indexOf ("colour"), bad.err.lastIndexOf ("colour")) << bad.err;
    EXPECT_TRUE (bad.err.contains ("Unknown simulator option \"colour\"")) << bad.err;
}

TEST_F (CliTest, TextFromOutsideThatIsNotUtf8IsRefusedClearly)
{
    // E0 8F 91 nine times: an overlong form that once overran the heap.
    std::string overlong;
    for (int i = 0; i < 9; ++i)
        overlong += "\xe0\x8f\x91";

    const auto setting = simulator().toStdString() + "," + overlong;
    const auto badSetting = runWithBytes ({ "list" }, &setting);
    EXPECT_EQ (badSetting.exitCode, 0) << badSetting.err;
    EXPECT_TRUE (badSetting.err.contains ("QUARZWELL_SIMULATOR: The value is not UTF-8 text. The simulated "
                                          "instrument is not listed."))
        << badSetting.err;
    EXPECT_TRUE (badSetting.out.contains ("MIDI outputs:"));
    EXPECT_FALSE (badSetting.out.contains ("Quarzwell Simulator"));

    const auto goodSetting = simulator().toStdString();
    const auto badFile = runWithBytes ({ "preset", "check", folder.getFullPathName().toStdString() + "/" + overlong },
                                       &goodSetting);
    EXPECT_EQ (badFile.exitCode, 1);
    EXPECT_TRUE (badFile.err.contains ("quarzwell: argument 3 is not UTF-8 text.")) << badFile.err;
    const auto badName = runWithBytes ({ "get", "note-priority\xed\xa0\x80" }, &goodSetting);
    EXPECT_EQ (badName.exitCode, 1);
    EXPECT_TRUE (badName.err.contains ("argument 2 is not UTF-8 text.")) << badName.err;
    EXPECT_TRUE (badFile.out.isEmpty() && badName.out.isEmpty());
    EXPECT_TRUE (traced ("in").empty());
}

TEST_F (CliTest, DetectsTheInstrumentItsFirmwareAndItsBootLoader)
{
    const auto found = withSimulator ({ "detect" }, "version=1.0.0.7");
    EXPECT_EQ (found.exitCode, 0) << found.err;
    EXPECT_TRUE (found.out.contains ("Quarzwell found")) << found.out;
    EXPECT_TRUE (found.out.contains ("\"Quarzwell Simulator\""));
    EXPECT_TRUE (found.out.contains ("Firmware version: 1.0.0.7 (outdated")) << found.out;
    EXPECT_TRUE (withSimulator ({ "detect" }, "version=1.0.1.0").out.contains ("Firmware version: 1.0.1.0 (current)"));
    // The detection's own diagnostic lines stay off the results.
    EXPECT_FALSE (found.out.contains ("Device family"));
    EXPECT_FALSE (found.err.contains ("Device family"));
    EXPECT_TRUE (withSimulator ({ "--verbose", "detect" }).err.contains ("Device family member2 : 1 !"));

    const auto bootLoader = withSimulator ({ "detect" }, "bootloader");
    EXPECT_EQ (bootLoader.exitCode, 0) << bootLoader.err;
    EXPECT_TRUE (bootLoader.out.contains ("boot loader")) << bootLoader.out;

    for (auto* fault : { "no-identity", "foreign-maker", "device-id=5" })
    {
        const auto silent = withSimulator ({ "detect" }, fault);
        EXPECT_EQ (silent.exitCode, 2) << fault;
        EXPECT_TRUE (silent.err.contains ("No Quarzwell answered on any MIDI port.")) << silent.err;
        EXPECT_TRUE (silent.out.isEmpty());
    }
    EXPECT_EQ (withoutSimulator ({ "detect" }).exitCode, 2);
}

TEST_F (CliTest, GetsSettingsAsTextAndAsJson)
{
    const auto all = withSimulator ({ "get" });
    EXPECT_EQ (all.exitCode, 0) << all.err;
    EXPECT_EQ (all.out, defaultSettings);

    const auto some = withSimulator ({ "get", "note-priority", "receive-channel" });
    EXPECT_EQ (some.out, "note-priority=0 (Last)\nreceive-channel=0 (channel 1)\n");

    const auto json = withSimulator ({ "get", "--json", "audio-gate-threshold", "legato-mode" });
    EXPECT_EQ (json.exitCode, 0) << json.err;
    const auto parsed = juce::JSON::parse (json.out);
    ASSERT_TRUE (parsed.isObject()) << json.out;
    EXPECT_EQ ((int) parsed["audio-gate-threshold"]["value"], 1);
    EXPECT_EQ (parsed["audio-gate-threshold"]["meaning"].toString(), "Medium");
    EXPECT_EQ ((int) parsed["legato-mode"]["value"], 1);
    EXPECT_EQ (parsed["legato-mode"]["meaning"].toString(), "On");
}

TEST_F (CliTest, GetFailsClearly)
{
    const auto unknown = withSimulator ({ "get", "volume" });
    EXPECT_EQ (unknown.exitCode, 1);
    EXPECT_TRUE (unknown.err.contains ("There is no setting named \"volume\"")) << unknown.err;
    EXPECT_TRUE (unknown.err.contains ("arpeggiator-hold"));
    EXPECT_TRUE (traced ("in").empty()); // refused before the instrument was asked anything

    EXPECT_EQ (withoutSimulator ({ "get" }).exitCode, 2);
    const auto inBootLoader = withSimulator ({ "get" }, "bootloader");
    EXPECT_EQ (inBootLoader.exitCode, 2);
    EXPECT_TRUE (inBootLoader.err.contains ("The Quarzwell waits in its boot loader")) << inBootLoader.err;

    // Answers stop after the third get: the fourth names its setting.
    const auto silent = withSimulator ({ "get" }, "answer-limit=3");
    EXPECT_EQ (silent.exitCode, 3);
    EXPECT_EQ (silent.err, "quarzwell: The instrument did not answer the request for note-priority.\n");
    EXPECT_TRUE (silent.out.isEmpty());

    EXPECT_EQ (withSimulator ({ "get", "legato-mode" }, "wrong-command").exitCode, 3);
    // Notes and unrelated SysEx around every answer change nothing.
    EXPECT_EQ (withSimulator ({ "get" }, "noise,oversize").out, defaultSettings);
}

TEST_F (CliTest, SetsByNumberOrMeaningAndReadsBack)
{
    const auto r = withSimulator ({ "set", "note-priority=high", "receive-channel=16", "velocity-response=curve-3" });
    EXPECT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "note-priority=2 (High)\nreceive-channel=16 (all channels)\nvelocity-response=2 (Curve 3)\n");

    const auto sets = setsSent();
    EXPECT_EQ (sets.at (0x0b), std::vector<uint8_t> { 2 });
    EXPECT_EQ (sets.at (0x05), std::vector<uint8_t> { 16 });
    EXPECT_EQ (sets.at (0x11), std::vector<uint8_t> { 2 });
    EXPECT_EQ (sets.size(), 3u);
    // Each set is followed by a read of the same setting.
    EXPECT_EQ (sentWithCommand (0x0c).size(), 1u);
    EXPECT_EQ (sentWithCommand (0x06).size(), 1u);
}

TEST_F (CliTest, SetRefusesValuesOutsideTheRangeBeforeSendingAnything)
{
    struct Case
    {
        const char* assignment;
        const char* sentence;
    };
    const Case cases[] {
        { "note-priority=3", "The value 3 is out of range for note-priority: it takes 0 to 2 (0 Last, 1 Low, 2 High)." },
        { "receive-channel=17", "it takes 0 to 16 (0 to 15 for channels 1 to 16, 16 for all channels)." },
        { "transmit-channel=16", "it takes 0 to 15 (0 to 15 for channels 1 to 16)." },
        { "legato-mode=maybe", "\"maybe\" is not a value of legato-mode: it takes 0 to 1 (0 Off, 1 On)." },
        { "legato-mode=-1", "is not a value of legato-mode" },
        { "legato-mode", "is not of the form NAME=VALUE" },
        { "volume=3", "There is no setting named \"volume\"" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.assignment);
        // A valid assignment first: nothing at all is sent when any is wrong.
        const auto r = withSimulator ({ "set", "arpeggiator-hold=1", c.assignment });
        EXPECT_EQ (r.exitCode, 1);
        EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
        EXPECT_TRUE (setsSent().empty());
    }
}

TEST_F (CliTest, SetReportsAnInstrumentThatDoesNotAnswer)
{
    const auto r = withSimulator ({ "set", "legato-mode=0" }, "no-reply");
    EXPECT_EQ (r.exitCode, 3);
    EXPECT_TRUE (r.err.contains ("did not answer the request for legato-mode")) << r.err;
    EXPECT_EQ (withoutSimulator ({ "set", "legato-mode=0" }).exitCode, 2);
}

TEST_F (CliTest, BackupRestoredOntoAnInstrumentWhoseSettingsDiffer)
{
    const auto backupFile = folder.getChildFile ("settings.txt");
    const auto backup = withSimulator ({ "backup", backupFile.getFullPathName() });
    ASSERT_EQ (backup.exitCode, 0) << backup.err;
    const auto saved = backupFile.loadFileAsString();
    EXPECT_TRUE (saved.startsWith ("#"));
    EXPECT_TRUE (saved.endsWith (defaultSettings)) << saved;

    // The same file as another instrument's backup: every value differs from
    // the simulated instrument's.
    const char* other = "# from the studio's other Quarzwell\n"
                        "receive-channel=16 (all channels)\n"
                        "transmit-channel=9\n"
                        "audio-gate-threshold=2 (Low)\n"
                        "note-priority=1 (Low)\n"
                        "\n"
                        "legato-mode=0 (Off)\n"
                        "lfo-key-retrigger=0\n"
                        "velocity-response=0 (Curve 1)\n"
                        "aftertouch-response=2 (Curve 3)\n"
                        "arpeggiator-hold=1 (On)\n";
    backupFile.replaceWithText (other);
    const auto restore = withSimulator ({ "restore", backupFile.getFullPathName() });
    ASSERT_EQ (restore.exitCode, 0) << restore.err;
    EXPECT_EQ (restore.out, "receive-channel=16 (all channels)\ntransmit-channel=9 (channel 10)\n"
                            "audio-gate-threshold=2 (Low)\nnote-priority=1 (Low)\nlegato-mode=0 (Off)\n"
                            "lfo-key-retrigger=0 (Off)\nvelocity-response=0 (Curve 1)\n"
                            "aftertouch-response=2 (Curve 3)\narpeggiator-hold=1 (On)\n");
    const auto sets = setsSent();
    EXPECT_EQ (sets.size(), 9u);
    const uint8_t expected[] = { 16, 9, 2, 1, 0, 0, 0, 2, 1 };
    for (size_t i = 0; i < settingsTable.size(); ++i)
        EXPECT_EQ (sets.at (settingsTable[i].setCommand), std::vector<uint8_t> { expected[i] }) << settingsTable[i].name;
}

TEST_F (CliTest, RestoreRefusesABadBackupWithoutTouchingTheInstrument)
{
    const juce::String complete (defaultSettings);
    struct Case
    {
        juce::String content;
        const char* sentence;
    };
    const Case cases[] {
        { complete.replace ("note-priority=0 (Last)", "note-priority=7"), "line 4: The value 7 is out of range" },
        { complete.replace ("arpeggiator-hold=0 (Off)\n", ""), "it does not hold arpeggiator-hold." },
        { complete + "legato-mode=0\n", "line 10: legato-mode is given a second time." },
        { complete.replace ("legato-mode", "legato"), "line 5: There is no setting named \"legato\"" },
        { "receive-channel=16\nnote-priority", "line 2: \"note-priority\" is not of the form NAME=VALUE" },
        { "", "it does not hold receive-channel." },
    };
    const auto file = folder.getChildFile ("bad.txt");
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sentence);
        file.replaceWithText (c.content);
        const auto r = withSimulator ({ "restore", file.getFullPathName() });
        EXPECT_EQ (r.exitCode, 4);
        EXPECT_TRUE (r.err.contains ("is not a settings backup")) << r.err;
        EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
        EXPECT_TRUE (traced ("in").empty());
    }

    const auto missing = withSimulator ({ "restore", folder.getChildFile ("none.txt").getFullPathName() });
    EXPECT_EQ (missing.exitCode, 4);
    EXPECT_TRUE (missing.err.contains ("There is no file")) << missing.err;

    // Binary bytes; a line with an overlong form (E0 8F 91, nine times), which
    // once overran the heap; a surrogate; a sequence cut short at the end.
    std::string overlongLine = "receive-channel=";
    for (int i = 0; i < 9; ++i)
        overlongLine += "\xe0\x8f\x91";
    const std::string notTextCases[] { std::string ("\x72\x65\xff\xfe\x00\xc3\x28\x0a", 8), overlongLine + "\n",
                                       "receive-channel=\xed\xa0\x80\n", "receive-channel=3 \xe2\x82" };
    for (auto& bytes : notTextCases)
    {
        file.replaceWithData (bytes.data(), bytes.size());
        const auto notText = withSimulator ({ "restore", file.getFullPathName() });
        EXPECT_EQ (notText.exitCode, 4);
        EXPECT_TRUE (notText.err.contains ("is not a settings backup: it is not UTF-8 text.")) << notText.err;
    }

    juce::MemoryBlock huge (200000, true);
    file.replaceWithData (huge.getData(), huge.getSize());
    const auto tooLarge = withSimulator ({ "restore", file.getFullPathName() });
    EXPECT_EQ (tooLarge.exitCode, 4);
    EXPECT_TRUE (tooLarge.err.contains ("too large")) << tooLarge.err;
    EXPECT_TRUE (traced ("in").empty());
}

TEST_F (CliTest, BackupAsksBeforeReplacingAFile)
{
    const auto file = folder.getChildFile ("settings.txt");
    file.replaceWithText ("keep me\n", false, false, "\n");

    // No terminal and no --yes: the question is refused and the file kept.
    const auto refused = withSimulator ({ "backup", file.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 5);
    EXPECT_TRUE (refused.err.contains ("Overwrite file")) << refused.err;
    EXPECT_TRUE (refused.err.contains ("--yes"));
    EXPECT_EQ (file.loadFileAsString(), "keep me\n");
    EXPECT_TRUE (traced ("in").empty());

    const auto agreed = withSimulator ({ "backup", file.getFullPathName(), "--yes" });
    EXPECT_EQ (agreed.exitCode, 0) << agreed.err;
    EXPECT_TRUE (file.loadFileAsString().endsWith (defaultSettings));

    const auto intoFolder = withSimulator ({ "backup", folder.getFullPathName() });
    EXPECT_EQ (intoFolder.exitCode, 4);
    const auto nowhere = withSimulator ({ "backup", folder.getChildFile ("no/such/folder.txt").getFullPathName() });
    EXPECT_EQ (nowhere.exitCode, 4);
    EXPECT_TRUE (nowhere.err.contains ("does not exist")) << nowhere.err;
}

//==============================================================================
TEST_F (CliTest, PresetPushedAndPulledBackIdentical)
{
    const auto preset = distinctPreset();
    const auto file = dataFile ("lead.preset", presetKey, preset);

    const auto r = withSimulator ({ "preset", "push", file.getFullPathName(), "9", "--verify" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("Slot 9 was read back")) << r.out;
    EXPECT_TRUE (r.out.contains ("is stored in slot 9.")) << r.out;
    // Seen on the wire: the upload carried the file's bytes, the store named
    // slot 9, and the dump of slot 9 that followed brought the same bytes back.
    EXPECT_EQ (presetBytes ("in"), preset);
    EXPECT_EQ (presetBytes ("out"), preset);
    const auto stores = sentWithCommand (0x1b);
    ASSERT_EQ (stores.size(), 1u);
    EXPECT_EQ (stores[0][9], 9);
    const auto dumpSlots = sentWithCommand (0x1a);
    ASSERT_EQ (dumpSlots.size(), 1u);
    EXPECT_EQ (dumpSlots[0][9], 9);
}

TEST_F (CliTest, PresetPulledIntoANewFileAndShown)
{
    const auto file = folder.getChildFile ("slot3.preset");
    const auto pulled = withSimulator ({ "preset", "pull", "3", file.getFullPathName() });
    ASSERT_EQ (pulled.exitCode, 0) << pulled.err;
    EXPECT_EQ (pulled.out, "The preset of slot 3 is saved in " + file.getFullPathName() + ".\n");

    const auto factory = PresetSlots().contentOf (3);
    const std::vector<uint8_t> expected (factory.begin(), factory.end());
    Preset saved;
    ASSERT_TRUE (loadFromFile (saved, file));
    EXPECT_EQ (bytesOfBlock (saved.getBlock()), expected);
    EXPECT_EQ (file.getSize(), 114);

    const auto shown = withoutSimulator ({ "preset", "show", file.getFullPathName() });
    EXPECT_EQ (shown.exitCode, 0) << shown.err;
    juce::StringArray lines;
    lines.addLines (shown.out.trimEnd());
    ASSERT_EQ (lines.size(), 7); // a heading and six rows of up to 16 bytes
    EXPECT_EQ (lines[0], file.getFullPathName() + ": a preset of 87 bytes");
    EXPECT_EQ (lines[1], "  0000  " + juce::String::toHexString (expected.data(), 16).toUpperCase());
    EXPECT_EQ (lines[6], "  0050  " + juce::String::toHexString (expected.data() + 80, 7).toUpperCase());

    const auto checked = withoutSimulator ({ "preset", "check", file.getFullPathName() });
    EXPECT_EQ (checked.exitCode, 0);
    EXPECT_EQ (checked.out, file.getFullPathName() + " is a valid preset file.\n");
}

TEST_F (CliTest, BadPresetFilesAreRefusedBeforeTheInstrumentIsTouched)
{
    const auto text = folder.getChildFile ("notes.preset");
    text.replaceWithText ("not a preset\n");
    const auto firmwareKeyed = dataFile ("firmware.preset", firmwareKey, distinctPreset());
    const auto shortPreset = dataFile ("short.preset", presetKey, std::vector<uint8_t> (40, 7));
    const auto missing = folder.getChildFile ("missing.preset");
    // A valid preset file but for its size: one byte too many, and 2 GB.
    const auto oneTooMany = sparseDataFile ("115.preset", presetKey, presetFileSize + 1);
    const auto huge = sparseDataFile ("huge.preset", presetKey, juce::int64 (2) << 30);

    struct Case
    {
        juce::File file;
        const char* sentence;
    };
    const Case cases[] {
        { text, "This file is not an ulverin crypted firmware file." },
        { firmwareKeyed, "This file is not an ulverin crypted firmware file." },
        { shortPreset, "is incomplete: it holds 40 of the 87 bytes of a preset." },
        { missing, "There is no file" },
        { oneTooMany, "is too large: it holds 115 bytes, and a file of its kind holds at most 114." },
        { huge, "is too large: it holds 2147483648 bytes, and a file of its kind holds at most 114." },
    };
    for (auto& c : cases)
        for (auto* command : { "check", "show", "push" })
        {
            SCOPED_TRACE (c.file.getFileName() + " " + command);
            std::vector<juce::String> args { "preset", command, c.file.getFullPathName() };
            if (juce::String (command) == "push")
                args.push_back ("4");
            const auto r = withSimulator (args);
            EXPECT_EQ (r.exitCode, 4);
            EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
            EXPECT_TRUE (r.out.isEmpty()) << r.out;
            EXPECT_TRUE (traced ("in").empty());
        }
    EXPECT_FALSE (missing.exists()); // looked at, not created
}

TEST_F (CliTest, PullLeavesAnExistingFileAloneUnlessAllowed)
{
    const auto file = dataFile ("keep.preset", presetKey, distinctPreset());
    const auto before = file.loadFileAsString();

    const auto refused = withSimulator ({ "preset", "pull", "2", file.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 5);
    EXPECT_TRUE (refused.err.contains ("Overwrite preset: Are you sure to overwrite the previous preset ?")) << refused.err;
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (traced ("in").empty());

    const auto notAPreset = folder.getChildFile ("readme.txt");
    notAPreset.replaceWithText ("mine\n", false, false, "\n");
    const auto wrongKind = withSimulator ({ "preset", "pull", "2", notAPreset.getFullPathName(), "--yes" });
    EXPECT_EQ (wrongKind.exitCode, 4);
    EXPECT_EQ (notAPreset.loadFileAsString(), "mine\n");

    const auto nowhere = withSimulator ({ "preset", "pull", "2", folder.getChildFile ("no/x.preset").getFullPathName() });
    EXPECT_EQ (nowhere.exitCode, 4);
    EXPECT_TRUE (traced ("in").empty());

    const auto agreed = withSimulator ({ "--yes", "preset", "pull", "2", file.getFullPathName() });
    EXPECT_EQ (agreed.exitCode, 0) << agreed.err;
    Preset saved;
    ASSERT_TRUE (loadFromFile (saved, file));
    const auto factory = PresetSlots().contentOf (2);
    EXPECT_EQ (bytesOfBlock (saved.getBlock()), std::vector<uint8_t> (factory.begin(), factory.end()));
}

TEST_F (CliTest, PresetTransfersThatFailSayWhyAndChangeNothing)
{
    const auto file = dataFile ("lead.preset", presetKey, distinctPreset());
    const auto target = folder.getChildFile ("new.preset");

    const auto silentDump = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, "preset-no-answer");
    EXPECT_EQ (silentDump.exitCode, 3);
    EXPECT_TRUE (silentDump.err.contains ("Unable to receive the preset of slot 1")) << silentDump.err;
    EXPECT_FALSE (target.exists());

    const auto shortDump = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, "preset-dump-size=50");
    EXPECT_EQ (shortDump.exitCode, 3);
    EXPECT_FALSE (target.exists());

    trace.deleteFile();
    const auto refused = withSimulator ({ "preset", "push", file.getFullPathName(), "6" }, "preset-fd");
    EXPECT_EQ (refused.exitCode, 3);
    EXPECT_TRUE (refused.err.contains ("Unable to send the preset of the file")) << refused.err;
    EXPECT_TRUE (sentWithCommand (0x1b).empty()); // no store after a failed upload

    // Asked for the same packet without end: the upload fails, and nothing is stored.
    trace.deleteFile();
    const auto endless = withSimulator ({ "preset", "push", file.getFullPathName(), "6" },
                                        "preset-endless-send-again,preset-fault-at=4");
    EXPECT_EQ (endless.exitCode, 3);
    EXPECT_TRUE (endless.err.contains ("The instrument asked for the same packet again more than 16 times. The slot "
                                       "was left as it was."))
        << endless.err;
    EXPECT_EQ (sentWithCommand (0x16).size(), 3u + 17u); // packets 1 to 3, then packet 4 and its 16 copies
    EXPECT_TRUE (sentWithCommand (0x1b).empty());

    // A dump whose last packet always comes damaged, or that always begins again, ends.
    for (auto* fault : { "preset-endless-bad-packet,preset-fault-at=4", "preset-endless-restart,preset-fault-at=2" })
    {
        SCOPED_TRACE (fault);
        const auto endlessDump = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, fault);
        EXPECT_EQ (endlessDump.exitCode, 3);
        EXPECT_TRUE (endlessDump.err.contains ("more than 16 times. The file was left as it was.")) << endlessDump.err;
        EXPECT_FALSE (target.exists());
    }

    // An empty last packet after the whole preset ends the dump, which is saved.
    const auto emptyLast = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, "preset-empty-last");
    EXPECT_EQ (emptyLast.exitCode, 0) << emptyLast.err;
    Preset pulled;
    ASSERT_TRUE (loadFromFile (pulled, target));
    const auto slotOne = PresetSlots().contentOf (1);
    EXPECT_EQ (bytesOfBlock (pulled.getBlock()), std::vector<uint8_t> (slotOne.begin(), slotOne.end()));
    target.deleteFile();

    // Asked for again and again, the upload still arrives whole.
    trace.deleteFile();
    const auto resent = withSimulator ({ "preset", "push", file.getFullPathName(), "6", "--verify" },
                                       "preset-send-again=3,preset-fault-at=2");
    EXPECT_EQ (resent.exitCode, 0) << resent.err;

    // An upload that every message acknowledged but that the slot does not hold fails its check.
    const auto notStored = withSimulator ({ "preset", "push", file.getFullPathName(), "6", "--verify" }, "preset-no-store");
    EXPECT_EQ (notStored.exitCode, 3);
    EXPECT_TRUE (notStored.err.contains ("Slot 6 does not hold the preset of " + file.getFullPathName())) << notStored.err;

    EXPECT_EQ (withoutSimulator ({ "preset", "push", file.getFullPathName(), "6" }).exitCode, 2);
    EXPECT_EQ (withoutSimulator ({ "preset", "pull", "6", target.getFullPathName() }).exitCode, 2);
}

//==============================================================================
TEST_F (CliTest, ChecksReleaseFilesWithoutTouchingTheInstrument)
{
    const auto shipped = withSimulator ({ "firmware", "check" });
    EXPECT_EQ (shipped.exitCode, 0) << shipped.err;
    EXPECT_TRUE (shipped.out.contains (HWUpdater::releaseFileName)) << shipped.out;
    EXPECT_TRUE (shipped.out.contains ("is a firmware release file with an image of")) << shipped.out;

    const auto text = folder.getChildFile ("release.qzf");
    text.replaceWithText ("not firmware");
    const auto missing = folder.getChildFile ("missing.qzf");
    const auto huge = sparseDataFile ("huge.qzf", firmwareKey, juce::int64 (2) << 30);
    struct Case
    {
        juce::File file;
        const char* sentence;
    };
    const Case cases[] {
        { text, "is not a firmware release file." },
        { dataFile ("preset.qzf", presetKey, distinctPreset()), "is not a firmware release file." },
        { dataFile ("empty.qzf", firmwareKey, {}), "holds no firmware image." },
        { dataFile ("big.qzf", firmwareKey, std::vector<uint8_t> (512 * 1024 + 1, 0x55)),
          "is too large: it holds 524314 bytes, and a file of its kind holds at most 524313." },
        { missing, "There is no firmware release file" },
        { huge, "is too large: it holds 2147483648 bytes, and a file of its kind holds at most 524313." },
    };
    for (auto& c : cases)
        for (auto* command : { "check", "update" })
        {
            SCOPED_TRACE (c.file.getFileName() + " " + command);
            const auto r = withSimulator ({ "firmware", command, c.file.getFullPathName(), "--yes" });
            EXPECT_EQ (r.exitCode, 4);
            EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
            EXPECT_TRUE (traced ("in").empty());
        }
    EXPECT_TRUE (withSimulator ({ "firmware", "check", text.getFullPathName() }).err.contains ("Checking error"));
    EXPECT_FALSE (missing.exists());

    // An image that fills the instrument's flash exactly is still a release.
    const auto full = dataFile ("full.qzf", firmwareKey, std::vector<uint8_t> (512 * 1024, 0x55));
    const auto fullCheck = withSimulator ({ "firmware", "check", full.getFullPathName() });
    EXPECT_EQ (fullCheck.exitCode, 0) << fullCheck.err;
    EXPECT_TRUE (fullCheck.out.contains ("with an image of 524288 bytes")) << fullCheck.out;
}

TEST_F (CliTest, FirmwareUpdateEndsWithTheInstrumentReportingTheRelease)
{
    struct Case
    {
        const char* simulatorOptions;
        bool enterBootLoaderExpected;
        const char* foundLine;
    };
    const Case cases[] {
        { "version=1.0.0.7", true, "Quarzwell found with firmware 1.0.0.7 (outdated)." },
        { "version=1.0.0.7,bootloader", false, "Quarzwell found waiting in its boot loader." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.simulatorOptions);
        trace.deleteFile();
        const auto r = withSimulator ({ "firmware", "update", "--yes" }, c.simulatorOptions);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.startsWith (c.foundLine)) << r.out;
        EXPECT_TRUE (r.out.endsWith ("The Quarzwell now reports firmware 1.0.2.1.\n")) << r.out;
        EXPECT_TRUE (r.err.contains ("yes (--yes)"));
        // Plain progress lines, as the standard error is no terminal here.
        for (int percent = 0; percent <= 100; percent += 10)
            EXPECT_TRUE (r.err.contains ("Firmware update: " + juce::String (percent) + "%\n")) << percent;
        EXPECT_TRUE (r.err.contains ("Firmware update: complete: The firmware has been successfully updated!"));
        EXPECT_EQ (sentWithCommand (0x00).size(), c.enterBootLoaderExpected ? 1u : 0u);

        // The simulated instrument's last Identity Reply carries the new version.
        std::vector<uint8_t> lastIdentity;
        for (auto& m : traced ("out"))
            if (m.bytes.size() == 17 && m.bytes[1] == 0x7e && m.bytes[4] == 0x02)
                lastIdentity = m.bytes;
        ASSERT_EQ (lastIdentity.size(), 17u);
        EXPECT_EQ (std::vector<uint8_t> (lastIdentity.begin() + 10, lastIdentity.begin() + 16),
                   (std::vector<uint8_t> { 0x01, 0x01, 1, 0, 2, 1 }));
    }
}

TEST_F (CliTest, FirmwareUpdateStopsClearly)
{
    const auto unconfirmed = withSimulator ({ "firmware", "update" }, "version=1.0.0.7");
    EXPECT_EQ (unconfirmed.exitCode, 5);
    EXPECT_TRUE (unconfirmed.err.contains ("--yes")) << unconfirmed.err;
    EXPECT_TRUE (sentWithCommand (0x00).empty());

    EXPECT_EQ (withoutSimulator ({ "firmware", "update", "--yes" }).exitCode, 2);

    trace.deleteFile();
    const auto stopped = withSimulator ({ "firmware", "update", "--yes" }, "bootloader,bl-stop-after=40");
    EXPECT_EQ (stopped.exitCode, 3);
    EXPECT_TRUE (stopped.err.contains ("Update error: The firmware update did not complete")) << stopped.err;
    EXPECT_FALSE (stopped.err.contains ("Firmware update: complete"));
    EXPECT_FALSE (stopped.out.contains ("now reports"));
}

//==============================================================================
// The console dialogs, on real files standing for the terminal.
namespace
{
struct Console
{
    Console (const juce::String& typed)
    {
        input = std::tmpfile();
        output = std::tmpfile();
        std::fputs (typed.toRawUTF8(), input);
        std::rewind (input);
    }
    ~Console()
    {
        std::fclose (input);
        std::fclose (output);
    }
    juce::String written() const
    {
        std::fflush (output);
        std::rewind (output);
        juce::MemoryOutputStream text;
        int c = 0;
        while ((c = std::fgetc (output)) != EOF)
            text.writeByte ((char) c);
        return text.toString();
    }
    std::FILE* input;
    std::FILE* output;
};
} // namespace

TEST (ConsoleDialogs, ReportsAsOneLineUnderTheirTitle)
{
    Console console ("");
    ConsoleDialogs dialogs (false, false, console.input, console.output);
    dialogs.showMessage (DialogIcon::information, "Firmware update: complete",
                         "The firmware has been successfully updated!\n Please reboot your Quarzwell, then only press OK.");
    dialogs.showMessage (DialogIcon::warning, "Delete presets :", "Gone.");
    EXPECT_EQ (console.written(), "Firmware update: complete: The firmware has been successfully updated! Please reboot "
                                  "your Quarzwell, then only press OK.\nDelete presets: Gone.\n");
}

TEST (ConsoleDialogs, AnswersFromYesTheTerminalOrRefuses)
{
    struct Case
    {
        bool assumeYes, interactive;
        const char* typed;
        bool okExpected;
        Dialogs::Answer yesNoCancelExpected;
        bool refusal;
    };
    const Case cases[] {
        { true, false, "", true, Dialogs::yes, false },
        { true, true, "n\nn\n", true, Dialogs::yes, false }, // --yes wins over the terminal
        { false, true, "y\nyes\n", true, Dialogs::yes, false },
        { false, true, "n\nn\n", false, Dialogs::no, false },
        { false, true, "\nc\n", false, Dialogs::cancel, false },
        { false, true, "perhaps\nY\nwhat\nNO\n", true, Dialogs::no, false },
        { false, true, "", false, Dialogs::cancel, false }, // end of input
        { false, false, "y\ny\n", false, Dialogs::cancel, true }, // not a terminal: nothing is read
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed).replace ("\n", "|") + (c.assumeYes ? " --yes" : "")
                      + (c.interactive ? " terminal" : ""));
        Console console (c.typed);
        ConsoleDialogs dialogs (c.assumeYes, c.interactive, console.input, console.output);
        EXPECT_EQ (dialogs.showOkCancel (DialogIcon::question, "Delete presets :", "Are you sure to delete these presets ?"),
                   c.okExpected);
        EXPECT_EQ (dialogs.showYesNoCancel (DialogIcon::question, "Overwrite preset :",
                                            "Are you sure to overwrite the previous preset ?"),
                   c.yesNoCancelExpected);
        EXPECT_EQ (dialogs.hasRefusedQuestion(), c.refusal);
        const auto written = console.written();
        EXPECT_TRUE (written.contains ("Delete presets: Are you sure to delete these presets ?")) << written;
        EXPECT_TRUE (written.contains ("Overwrite preset: Are you sure to overwrite the previous preset ?"));
    }
}

TEST (ConsoleDialogs, AsksForNamesAndPathsOnTheTerminalOnly)
{
    {
        Console console ("Bright Lead.preset\n\n");
        ConsoleDialogs dialogs (false, true, console.input, console.output);
        juce::String name = "Pad.preset";
        EXPECT_TRUE (dialogs.askForName ("Rename preset :", {}, name));
        EXPECT_EQ (name, "Bright Lead.preset");
        EXPECT_TRUE (dialogs.askForName ("Rename preset :", {}, name)); // an empty line keeps it
        EXPECT_EQ (name, "Bright Lead.preset");
        EXPECT_FALSE (dialogs.askForName ("Rename preset :", {}, name)); // end of input
    }
    {
        Console console ("a.preset \"b c.preset\"\nout\n");
        ConsoleDialogs dialogs (false, true, console.input, console.output);
        const juce::File documents ("/home/someone/Documents");
        const auto files = dialogs.chooseFilesToOpen ("Import presets :", documents, "*.preset");
        ASSERT_EQ (files.size(), 2);
        EXPECT_EQ (files[0], documents.getChildFile ("a.preset"));
        EXPECT_EQ (files[1], documents.getChildFile ("b c.preset"));
        EXPECT_EQ (dialogs.chooseFolder ("Export presets :", documents), documents.getChildFile ("out"));
    }
    {
        Console console ("typed\n");
        ConsoleDialogs agreeing (true, false, console.input, console.output);
        juce::String name = "Pad.preset";
        EXPECT_TRUE (agreeing.askForName ("Copy preset :", {}, name));
        EXPECT_EQ (name, "Pad.preset");
        EXPECT_TRUE (agreeing.chooseFilesToOpen ("Import presets :", {}, "*.preset").isEmpty());
        EXPECT_FALSE (agreeing.hasRefusedQuestion());

        ConsoleDialogs refusing (false, false, console.input, console.output);
        EXPECT_FALSE (refusing.askForName ("Copy preset :", {}, name));
        EXPECT_EQ (refusing.chooseFolder ("Export presets :", {}), juce::File());
        EXPECT_TRUE (refusing.hasRefusedQuestion());
    }
}
