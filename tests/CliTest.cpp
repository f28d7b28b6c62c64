// The command-line tool, run as a child process against the simulated
// instrument (QUARZWELL_SIMULATOR), without an X display.

#include "TestSupport.h"
#include "ToolProcess.h"
#ifndef _WIN32 // the kinds of file and the other user are Linux's
#include "FileKinds.h"
#include "OtherUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#endif

#include "datafile/DataFile.h"
#include "device/Settings.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiSystem.h"
#include "platform/Places.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"
#include "presets/SlotBackup.h"
#include "sim/FirmwareImage.h"
#include "sim/SimulatedPresetSlots.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>

using namespace testing_support;

namespace
{
// Runs the command-line tool as a child process, with an environment it builds itself and the
// simulator switched on or off through QUARZWELL_SIMULATOR, then checks the exit code, the
// standard output and the standard error. The fixture gives each test its own folder, which holds
// the captured output files and the simulator's trace log. Helpers read that trace back as the
// SysEx frames sent each way, so a test can check what reached the instrument: set values, preset
// packets, store and dump commands, firmware messages. Data files are written with the real
// DataFile container, so their keys and size limits are the ones the tool reads. The last tests
// drive ConsoleDialogs directly, with temporary files standing in for the terminal.
std::vector<uint8_t> distinctPreset();

// What one run of the tool left behind. exitCode stays -1 when the tool could not be started or
// did not end within the two minutes finish() allows.
struct ToolRun
{
    int exitCode = -1;
    // Standard output as written; standard error after withoutJuceGreeting, so tests can compare
    // it with the tool's own sentences.
    juce::String out, err;
};

// One message of a simulator trace: "in" (sent by the tool) or "out".
struct TracedMessage
{
    juce::String direction;
    // Parsed from the hex tokens of one trace line, in the order they appear.
    std::vector<uint8_t> bytes;
};

// Runs go through start(), which sets up the environment and input file and launches the tool, and
// then finish(), which waits for it and reads the output files back; run and runWithBytes chain
// the two. Every helper that reads the trace looks only at this test's trace file.
class CliTest : public ::testing::Test
{
protected:
    // The folder is named after the suite and the test (for example "CliTest.GetFailsClearly") and
    // emptied first, so files and traces left by an earlier run of the same test cannot satisfy
    // its checks.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = juce::File (QUARZWELL_TEST_OUTPUT_DIR).getChildFile ("cli").getChildFile (
            juce::String (info->test_suite_name()) + "." + info->name());
        folder.deleteRecursively();
        // ASSERT stops the test here: none of the helpers can work without the folder.
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // Only a path at this point; the simulator writes to it once it is given as the trace=
        // option.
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
        // Converted to byte strings so that text arguments and raw-byte arguments take the same
        // route into the child process.
        std::vector<std::string> arguments;
        for (auto& a : args)
            arguments.push_back (a.toStdString());
        // A local copy whose address is passed on; it outlives the child, because runWithBytes
        // returns only after finish() has waited for it.
        const auto setting = simulatorSetting != nullptr ? simulatorSetting->toStdString() : std::string();
        return runWithBytes (std::move (arguments), simulatorSetting != nullptr ? &setting : nullptr, input);
    }

    // As run, with arguments, setting and further variables (NAME=VALUE) as
    // raw bytes, which need not be text.
    ToolRun runWithBytes (std::vector<std::string> args, const std::string* simulatorSetting,
                          const juce::String& input = {}, const std::vector<std::string>& variables = {})
    {
        // When start() fails it returns null and has already recorded a failure; finish() then
        // returns a ToolRun whose exitCode is -1.
        return finish (start (std::move (args), simulatorSetting, input, variables));
    }

    // Starts the tool as `run` does; finish() waits for it and collects what it wrote.
    std::unique_ptr<ToolProcess> start (std::vector<std::string> args, const std::string* simulatorSetting,
                                        const juce::String& input = {}, const std::vector<std::string>& variables = {})
    {
        // The three files have fixed names inside the test folder, so a later run in the same test
        // reuses them and outputSoFar() always reads the current run.
        const auto outFile = folder.getChildFile ("out.txt"), errFile = folder.getChildFile ("err.txt");
        const auto inFile = folder.getChildFile ("in.txt");
        // Rewritten on every start, empty when no input is given: the tool's standard input is
        // then a regular file that ends at once, never a terminal.
        inFile.replaceWithText (input);

        // Explicit variables come first; inherited ones follow only where the test has not set the
        // same name.
        std::vector<std::string> environment = variables;
        // Compares the name together with its '=', so "HOME=/x" among the variables hides an
        // inherited "HOME=..." but not "HOMEDIR=...". Each variable is expected in the NAME=VALUE
        // form.
        auto isSetHere = [&] (const std::string& entry) {
            for (auto& v : variables)
                if (entry.compare (0, v.find ('=') + 1, v, 0, v.find ('=') + 1) == 0)
                    return true;
            return false;
        };
        // rfind (..., 0) is a prefix test. DISPLAY is always dropped, and an inherited
        // QUARZWELL_SIMULATOR too, so only simulatorSetting decides whether the simulator exists.
        for (const auto& entry : ToolProcess::currentEnvironment())
            if (entry.rfind ("DISPLAY=", 0) != 0 && entry.rfind ("QUARZWELL_SIMULATOR=", 0) != 0 && ! isSetHere (entry))
                environment.push_back (entry);
        // A null setting leaves the variable unset. That differs from an empty value, which the
        // tool would still read as simulator options.
        if (simulatorSetting != nullptr)
            environment.push_back ("QUARZWELL_SIMULATOR=" + *simulatorSetting);

        std::string program = QUARZWELL_TOOL;
#if ! JUCE_WINDOWS
        // setpriv runs the tool with the other user's real and effective ids and no supplementary
        // groups. The tool's path becomes setpriv's first argument after its options, for example:
        // setpriv --reuid=<uid> --regid=<gid> --clear-groups <tool> restore <path>.
        if (asOtherUser)
        {
            args.insert (args.begin(), { "--reuid=" + std::to_string (other_user::uid),
                                         "--regid=" + std::to_string (other_user::gid), "--clear-groups", program });
            program = setprivProgram;
        }
#endif
        auto process = std::make_unique<ToolProcess>();
        // A start that fails is a non-fatal failure, so a loop over many cases goes on to the next
        // one instead of aborting the test.
        if (! process->start (program, args, environment, inFile, outFile, errFile))
        {
            ADD_FAILURE() << "could not start " << QUARZWELL_TOOL << ": " << process->whyNotStarted();
            return nullptr;
        }
        return process;
    }

    // The tool runs as the user nobody (set by root), through setpriv.
    bool asOtherUser = false;
    static constexpr const char* setprivProgram = "/usr/bin/setpriv";

    // Reads the files while the tool is still running; tests poll these through waitUntil to see
    // when a long-running command has reached a given point.
    juce::String outputSoFar() const { return folder.getChildFile ("out.txt").loadFileAsString(); }
    juce::String standardErrorSoFar() const { return folder.getChildFile ("err.txt").loadFileAsString(); }

    // Waits at most 120000 ms. On timeout the child is killed and the test fails, so a tool that
    // hangs on some input ends that case instead of blocking the whole suite.
    ToolRun finish (std::unique_ptr<ToolProcess> process)
    {
        ToolRun result;
        // Start failed and was already reported: exitCode stays -1 and out and err stay empty.
        if (process == nullptr)
            return result;
        const auto outFile = folder.getChildFile ("out.txt"), errFile = folder.getChildFile ("err.txt");
        auto code = process->waitForExit (120000);
        if (! code)
        {
            process->forceEnd();
            ADD_FAILURE() << "the tool did not end within two minutes";
        }
        // With no code (timeout), -1 again, which no expected exit code matches.
        result.exitCode = code.value_or (-1);
        // The process object is released before the output files are read, so the files are read
        // only after the child has ended.
        process.reset();
        result.out = outFile.loadFileAsString();
        result.err = withoutJuceGreeting (errFile.loadFileAsString());
        return result;
    }

    // input, when given, becomes the tool's standard input, as the restore "-" tests use it.
    ToolRun withSimulator (std::vector<juce::String> args, const juce::String& options = {},
                           const juce::String& input = {})
    {
        const auto setting = simulator (options);
        return run (std::move (args), &setting, input);
    }

    // With QUARZWELL_SIMULATOR unset, the tool sees only the computer's own MIDI ports.
    ToolRun withoutSimulator (std::vector<juce::String> args) { return run (std::move (args), nullptr); }

    // Where no instrument is plugged in: the code for "not found", or the one
    // for a MIDI system that can't be reached (as on this machine).
    static int notFoundWithoutSimulator() { return midiSystemState().isReachable() ? 2 : 6; }
    // The same for a listing of the ports.
    static int listedWithoutSimulator() { return midiSystemState().isReachable() ? 0 : 6; }

    // Each trace line is split at spaces: the second token is the direction, and every token from
    // the third on is one byte in hex (getHexValue32 ("F0") is 240). The first token is not looked
    // at; lines with fewer than three tokens, or with the other direction, are skipped. A trace
    // file that does not exist gives no lines and so an empty result, which is what the "nothing
    // was sent" checks rely on.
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
        // A frame matches when it has at least 10 bytes, starts with 0xf0, carries the first
        // manufacturer byte at index 1 and the command at index 8. Index 9, the first byte after
        // the command, is what the callers read as a value or a slot number.
        std::vector<std::vector<uint8_t>> found;
        for (auto& m : traced ("in"))
            if (m.bytes.size() >= 10 && m.bytes[0] == 0xf0 && m.bytes[1] == manufacturerId[0] && m.bytes[8] == command)
                found.push_back (m.bytes);
        return found;
    }

    // The value bytes of the set commands sent, by command.
    std::map<uint8_t, std::vector<uint8_t>> setsSent() const
    {
        // One key for each set command in settingsTable that appears in the trace, with one value
        // for each frame, in trace order. Example: "set note-priority=high" leaves sets[0x0b] ==
        // {2}. A setting that was never sent has no key, so sets.at() on it throws and fails the
        // test.
        std::map<uint8_t, std::vector<uint8_t>> sets;
        for (auto& info : settingsTable)
            for (auto& frame : sentWithCommand (info.setCommand))
                sets[info.setCommand].push_back (frame[9]);
        return sets;
    }

    // The data bytes of the preset packets (16, 17) that went one way, decoded.
    std::vector<uint8_t> presetBytes (const juce::String& direction) const
    {
        // Decodes packets in trace order and joins their data, so a whole upload or dump reads
        // back as one preset-sized vector.
        std::vector<uint8_t> bytes;
        for (auto& m : traced (direction))
        {
            if (m.bytes.size() < 11 || m.bytes[0] != 0xf0 || (m.bytes[8] != 0x16 && m.bytes[8] != 0x17))
                continue;
            SysExBuffer packet;
            uint8_t data[maxPackedPayload];
            // Byte 7 holds the count of unpacked data bytes; it must be 1 to maxPackedPayload, the
            // room data has.
            const int n = m.bytes[7];
            // The packed bytes start at index 9 and leave out the frame's last two bytes, hence
            // size - 11. A packet that fails to parse or to unpack adds nothing.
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
        // Deleted first so that IfMissing::startEmpty really starts a new container rather than
        // adding to an earlier one.
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        {
            // The braces end the DataFile before the file is handed to the tool. The kind's limit,
            // 1 << 20, is one MiB; callers here write far less.
            DataFile data (file, key, FileKind { "data file", 1 << 20 }, DataFile::IfMissing::startEmpty);
            data.getOutputStream()->write (payload.data(), payload.size());
            EXPECT_TRUE (data.save());
        }
        return file;
    }

    // A file of `size` bytes that begins as a valid data file of the key; the
    // rest is a hole, so that no gigabytes are written.
    juce::File sparseDataFile (const juce::String& name, const char* key, juce::int64 size) const
    {
        // Starts from a real keyed file, so a size refusal can only come from the size and not
        // from the key or the content.
        const auto file = dataFile (name, key, distinctPreset());
        // Both checks matter: a file system that cannot extend the file would make the size cases
        // test nothing. Example: juce::int64 (2) << 30 is 2147483648 bytes.
        EXPECT_TRUE (setFileSize (file, size));
        EXPECT_EQ (file.getSize(), size);
        return file;
    }

    juce::File folder, trace;
};

// Byte i is 255 - 3i, wrapped to eight bits: 255, 252, 249, and so on; i = 85 gives 0, and i = 86
// gives 253. As 3 and 256 share no factor, no two of the first 256 bytes are equal, so a shifted,
// repeated or dropped byte shows up in a comparison.
std::vector<uint8_t> distinctPreset()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < presetSize; ++i)
        bytes.push_back ((uint8_t) (255 - 3 * i));
    return bytes;
}

// Copies a JUCE block into a vector so EXPECT_EQ compares it byte by byte and prints both sides
// when they differ.
std::vector<uint8_t> bytesOfBlock (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// The simulated instrument's settings when it starts.
const char* const defaultSettings = "receive-channel=1 (channel 1)\n"
                                    "transmit-channel=1 (channel 1)\n"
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
    // The top-level help must name every command and carry the section on exit codes.
    const auto help = withoutSimulator ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (auto* command : { "list", "detect", "get", "set", "backup", "restore", "preset", "firmware" })
        EXPECT_TRUE (help.out.contains (command)) << command;
    EXPECT_TRUE (help.out.contains ("Exit codes"));

    // Multiword commands are split into separate arguments before --help is added, as a user would
    // type them.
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

    // The values of each setting, from the one table of settings.
    const auto setHelp = withoutSimulator ({ "set", "--help" });
    // Compared exactly, spaces included: changing the column width or a range text in the settings
    // table changes this output.
    EXPECT_TRUE (setHelp.out.contains ("receive-channel       1 to 16 (MIDI channels) or all\n")) << setHelp.out;
    EXPECT_TRUE (setHelp.out.contains ("note-priority         0 to 2 (0 Last, 1 Low, 2 High)\n")) << setHelp.out;

    const auto version = withoutSimulator ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // Only the major version is fixed here, so a new minor release needs no change to this test.
    EXPECT_TRUE (version.out.startsWith ("quarzwell 1.")) << version.out;

    // Each of these must end with exit code 1. Examples: slot 128 and -1 fall outside 0 to 127;
    // "three", "0x10" and "+3" show that a slot number is plain decimal digits only; a restart
    // wait of 601 is refused; "-" is refused for preset files.
    const std::vector<std::vector<juce::String>> misuses {
        {}, { "frobnicate" }, { "set" }, { "backup" }, { "get", "--colour" }, { "restore", "a", "b" },
        { "preset" }, { "preset", "pull", "128", "x.preset" }, { "preset", "push", "x.preset", "-1" },
        { "preset", "push", "x.preset", "128" },
        { "preset", "pull", "three", "x.preset" }, { "preset", "pull", "0x10", "x.preset" },
        { "preset", "pull", "+3", "x.preset" }, { "firmware" }, { "firmware", "flash" },
        { "firmware", "update", "--restart-wait", "601" }, { "preset", "check", "-" }, { "preset", "push", "-", "3" },
    };
    for (auto& args : misuses)
    {
        const auto r = withoutSimulator (args);
        SCOPED_TRACE (juce::StringArray (args.data(), (int) args.size()).joinIntoString (" "));
        EXPECT_EQ (r.exitCode, 1);
        // One line, in the tool's own voice.
        EXPECT_TRUE (r.err.startsWith ("quarzwell: ")) << r.err;
        // The first newline is the last character: exactly one line, ended by its newline.
        EXPECT_TRUE (r.err.endsWith ("\n") && r.err.indexOfChar ('\n') == r.err.length() - 1) << r.err;
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
    }
    // Exact wording, so the explanation given for "-" stays in a single sentence.
    EXPECT_EQ (withoutSimulator ({ "preset", "check", "-" }).err,
               "quarzwell: \"-\" names no file here: only backup and restore take it, for the standard output and "
               "input.\n");
    EXPECT_EQ (withoutSimulator ({ "preset", "pull", "128", "x.preset" }).err,
               "quarzwell: \"128\" is no slot: give a number from 0 to 127.\n");
    // A bad option points at the help of its own command.
    EXPECT_TRUE (withoutSimulator ({ "get", "--colour" }).err.contains ("(\"quarzwell get --help\" tells more)"));
}

TEST_F (CliTest, ListsTheSimulatorOnlyWhenAskedForAndNamesABadOptionOnce)
{
    // The simulator registers itself as one input and one output port.
    const auto with = withSimulator ({ "list" });
    EXPECT_EQ (with.exitCode, 0) << with.err;
    // The inputs section comes first, at offset 0; the simulator's name must appear both before
    // and after the outputs heading.
    EXPECT_EQ (with.out.indexOf ("MIDI inputs:"), 0) << with.out;
    const auto outputs = with.out.indexOf ("MIDI outputs:");
    ASSERT_GT (outputs, 0);
    EXPECT_TRUE (with.out.substring (0, outputs).contains ("Quarzwell Simulator"));
    EXPECT_TRUE (with.out.substring (outputs).contains ("Quarzwell Simulator"));

    EXPECT_FALSE (withoutSimulator ({ "list" }).out.contains ("Quarzwell Simulator"));

    // An unknown option leaves the simulator out, yet the listing still runs and exits as a
    // listing without it would.
    const auto bad = withSimulator ({ "list" }, "colour=red");
    EXPECT_EQ (bad.exitCode, listedWithoutSimulator());
    EXPECT_FALSE (bad.out.contains ("Quarzwell Simulator"));
    // indexOf equals lastIndexOf: the bad option is reported once, not once per place the setting
    // is read.
    EXPECT_EQ (bad.err.indexOf ("colour"), bad.err.lastIndexOf ("colour")) << bad.err;
    EXPECT_TRUE (bad.err.contains ("Unknown simulator option \"colour\"")) << bad.err;
}

// This machine has no ALSA sequencer; one that has it lists its ports.
TEST_F (CliTest, WithoutAMidiSystemItSaysWhatToDoAndExitsWithItsOwnCode)
{
    // Whether ALSA is reachable decides which codes the tool can return, so this test only makes
    // sense on a machine without it.
    if (midiSystemState().isReachable())
        GTEST_SKIP() << "the computer's MIDI system can be reached here";
    // "list --json" included: the unreachable system is reported the same way whatever the output
    // format.
    for (auto* command : { "list", "detect", "get", "list --json" })
    {
        SCOPED_TRACE (command);
        std::vector<juce::String> args;
        for (auto& word : juce::StringArray::fromTokens (command, false))
            args.push_back (word);
        const auto result = withoutSimulator (args);
        EXPECT_EQ (result.exitCode, 6);
        EXPECT_TRUE (result.err.startsWith ("quarzwell: The computer's MIDI system can't be reached: there is no ALSA "
                                            "sequencer (/dev/snd/seq). Load its kernel module with \"sudo modprobe snd-seq\""))
            << result.err;
        // The unreachable system must not be shown as an empty port list, nor as an instrument
        // that did not answer.
        EXPECT_FALSE (result.out.contains ("(none)")) << result.out;
        EXPECT_FALSE (result.err.contains ("No Quarzwell answered"));
    }
    // The simulated instrument is found all the same.
    const auto simulated = withSimulator ({ "get", "note-priority" });
    EXPECT_EQ (simulated.exitCode, 0) << simulated.err;
    EXPECT_EQ (simulated.out, "note-priority=0 (Last)\n");
}

TEST_F (CliTest, TextFromOutsideThatIsNotUtf8IsRefusedClearly)
{
#if JUCE_WINDOWS
    // Windows' text is UTF-16: what is not text there is an unpaired surrogate.
    const std::string overlong ("\xed\xa0\x80");
    const char* const variableReadByJuce = "TEMP";
#else
    // E0 8F 91 nine times: an overlong form that once overran the heap.
    std::string overlong;
    for (int i = 0; i < 9; ++i)
        overlong += "\xe0\x8f\x91";
    const char* const variableReadByJuce = "HOME";
#endif

    // The bytes are appended as one more simulator option after the trace option.
    const auto setting = simulator().toStdString() + "," + overlong;
    const auto badSetting = runWithBytes ({ "list" }, &setting);
    // The bad setting only drops the simulator; the listing itself still runs.
    EXPECT_EQ (badSetting.exitCode, listedWithoutSimulator()) << badSetting.err;
    EXPECT_TRUE (badSetting.err.contains ("QUARZWELL_SIMULATOR: The value is not UTF-8 text. The simulated "
                                          "instrument is not listed."))
        << badSetting.err;
    // The outputs heading appears only when the real MIDI system can be listed.
    EXPECT_EQ (badSetting.out.contains ("MIDI outputs:"), midiSystemState().isReachable());
    EXPECT_FALSE (badSetting.out.contains ("Quarzwell Simulator"));

    const auto goodSetting = simulator().toStdString();
    // The path is argv[3] (the program is argv[0]), hence "argument 3" below.
    const auto badFile = runWithBytes ({ "preset", "check", folder.getFullPathName().toStdString() + "/" + overlong },
                                       &goodSetting);
    EXPECT_EQ (badFile.exitCode, 1);
    EXPECT_TRUE (badFile.err.contains ("quarzwell: argument 3 is not UTF-8 text.")) << badFile.err;
    // A surrogate written in UTF-8 form, inside argument 2.
    const auto badName = runWithBytes ({ "get", "note-priority\xed\xa0\x80" }, &goodSetting);
    EXPECT_EQ (badName.exitCode, 1);
    EXPECT_TRUE (badName.err.contains ("argument 2 is not UTF-8 text.")) << badName.err;
    EXPECT_TRUE (badFile.out.isEmpty() && badName.out.isEmpty());
    {
        // A variable that JUCE reads by itself: refused before JUCE starts.
        const auto badHome = runWithBytes ({ "list" }, &goodSetting, {},
                                           { std::string (variableReadByJuce) + "=" + overlong });
        EXPECT_EQ (badHome.exitCode, 1);
        EXPECT_TRUE (badHome.err.contains ("quarzwell: the environment variable " + juce::String (variableReadByJuce)
                                           + " is not UTF-8 text."))
            << badHome.err;
        EXPECT_TRUE (badHome.out.isEmpty());
    }
    // The trace was not cleared between these runs, so nothing of any of them reached the
    // simulator.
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
    // --verbose lets the detection's diagnostics through to the standard error.
    EXPECT_TRUE (withSimulator ({ "--verbose", "detect" }).err.contains ("Device family member2 : 1 !"));

    // In its boot loader the instrument is still found, and detect exits 0.
    const auto bootLoader = withSimulator ({ "detect" }, "bootloader");
    EXPECT_EQ (bootLoader.exitCode, 0) << bootLoader.err;
    EXPECT_TRUE (bootLoader.out.contains ("boot loader")) << bootLoader.out;

    // Each fault keeps the simulator from being recognised: no reply to the identity request,
    // another maker, or another device id. Each gives exit 2 with nothing on the standard output.
    for (auto* fault : { "no-identity", "foreign-maker", "device-id=5" })
    {
        const auto silent = withSimulator ({ "detect" }, fault);
        EXPECT_EQ (silent.exitCode, 2) << fault;
        EXPECT_TRUE (silent.err.contains ("No Quarzwell answered on any MIDI port.")) << silent.err;
        EXPECT_TRUE (silent.out.isEmpty());
    }
    EXPECT_EQ (withoutSimulator ({ "detect" }).exitCode, notFoundWithoutSimulator());
}

TEST_F (CliTest, GetsSettingsAsTextAndAsJson)
{
    // With no names, get prints every setting in the order of defaultSettings.
    const auto all = withSimulator ({ "get" });
    EXPECT_EQ (all.exitCode, 0) << all.err;
    EXPECT_EQ (all.out, defaultSettings);

    const auto some = withSimulator ({ "get", "note-priority", "receive-channel" });
    EXPECT_EQ (some.out, "note-priority=0 (Last)\nreceive-channel=1 (channel 1)\n");

    // The JSON object holds only the settings named, one property each, whatever their order on
    // the command line.
    const auto json = withSimulator ({ "get", "--json", "audio-gate-threshold", "legato-mode", "transmit-channel" });
    EXPECT_EQ (json.exitCode, 0) << json.err;
    const auto parsed = juce::JSON::parse (json.out);
    ASSERT_TRUE (parsed.isObject()) << json.out;
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 3);
    EXPECT_EQ ((int) parsed["audio-gate-threshold"]["value"], 1);
    EXPECT_EQ (parsed["audio-gate-threshold"]["meaning"].toString(), "Medium");
    EXPECT_EQ ((int) parsed["legato-mode"]["value"], 1);
    EXPECT_EQ (parsed["legato-mode"]["meaning"].toString(), "On");
    // Channel 1 is the byte 0 inside the instrument.
    EXPECT_EQ ((int) parsed["transmit-channel"]["value"], 1);
    // Only channels show a raw value that differs from value: channel 1 is byte 0.
    EXPECT_EQ ((int) parsed["transmit-channel"]["raw"], 0);
    EXPECT_EQ (parsed["transmit-channel"]["meaning"].toString(), "channel 1");
}

TEST_F (CliTest, GetFailsClearly)
{
    const auto unknown = withSimulator ({ "get", "volume" });
    EXPECT_EQ (unknown.exitCode, 1);
    // The refusal lists the known names, so arpeggiator-hold appears in it.
    EXPECT_TRUE (unknown.err.contains ("There is no setting named \"volume\"")) << unknown.err;
    EXPECT_TRUE (unknown.err.contains ("arpeggiator-hold"));
    EXPECT_TRUE (traced ("in").empty()); // refused before the instrument was asked anything

    EXPECT_EQ (withoutSimulator ({ "get" }).exitCode, notFoundWithoutSimulator());
    // The boot loader answers no settings requests: exit 2, with a sentence of its own.
    const auto inBootLoader = withSimulator ({ "get" }, "bootloader");
    EXPECT_EQ (inBootLoader.exitCode, 2);
    EXPECT_TRUE (inBootLoader.err.contains ("The Quarzwell waits in its boot loader")) << inBootLoader.err;

    // Answers stop after the third get: the fourth names its setting.
    const auto silent = withSimulator ({ "get" }, "answer-limit=3");
    EXPECT_EQ (silent.exitCode, 3);
    EXPECT_EQ (silent.err, "quarzwell: The instrument did not answer the request for note-priority.\n");
    EXPECT_TRUE (silent.out.isEmpty());

    // An answer carrying another command counts as no answer: exit 3.
    EXPECT_EQ (withSimulator ({ "get", "legato-mode" }, "wrong-command").exitCode, 3);
    // Notes and unrelated SysEx around every answer change nothing.
    EXPECT_EQ (withSimulator ({ "get" }, "noise,oversize").out, defaultSettings);
}

TEST_F (CliTest, SetsByNumberOrMeaningAndReadsBack)
{
    // Each value is given by its meaning: high, all, curve-3.
    const auto r = withSimulator ({ "set", "note-priority=high", "receive-channel=all", "velocity-response=curve-3" });
    EXPECT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "note-priority=2 (High)\nreceive-channel=all (all channels)\nvelocity-response=2 (Curve 3)\n");

    // Command 0x0b carries note-priority, 0x05 receive-channel with "all" as 16, and 0x11
    // velocity-response.
    const auto sets = setsSent();
    EXPECT_EQ (sets.at (0x0b), std::vector<uint8_t> { 2 });
    EXPECT_EQ (sets.at (0x05), std::vector<uint8_t> { 16 });
    EXPECT_EQ (sets.at (0x11), std::vector<uint8_t> { 2 });
    // Exactly three sets: nothing that was not named is sent.
    EXPECT_EQ (sets.size(), 3u);
    // Each set is followed by a read of the same setting.
    EXPECT_EQ (sentWithCommand (0x0c).size(), 1u);
    EXPECT_EQ (sentWithCommand (0x06).size(), 1u);

    // Leading zeros change no number: 02 and 0002 are both 2.
    for (auto* value : { "02", "0002" })
    {
        // Cleared each time, so at() sees only this run's set.
        trace.deleteFile();
        const auto padded = withSimulator ({ "set", juce::String ("note-priority=") + value });
        EXPECT_EQ (padded.exitCode, 0) << value << padded.err;
        EXPECT_EQ (setsSent().at (0x0b), std::vector<uint8_t> { 2 }) << value;
    }
}

TEST_F (CliTest, SetRefusesValuesOutsideTheRangeBeforeSendingAnything)
{
    struct Case
    {
        const char* assignment;
        const char* sentence;
    };
    // Each case pairs a bad assignment with the sentence the refusal must contain: values out of
    // range, "all" for the channel that does not take it, a meaning the setting does not have, a
    // missing '=', an unknown name.
    const Case cases[] {
        { "note-priority=3", "The value 3 is out of range for note-priority: it takes 0 to 2 (0 Last, 1 Low, 2 High)." },
        { "receive-channel=17", "The value 17 is out of range for receive-channel: it takes 1 to 16 (MIDI channels) or all." },
        { "receive-channel=0", "The value 0 is out of range for receive-channel" },
        { "transmit-channel=all", "\"all\" is not a value of transmit-channel: it takes 1 to 16 (MIDI channels)." },
        { "transmit-channel=17", "it takes 1 to 16 (MIDI channels)." },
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
        // Every assignment is checked before anything is sent, even the valid first one.
        EXPECT_TRUE (setsSent().empty());
    }
}

TEST_F (CliTest, SetReportsAnInstrumentThatDoesNotAnswer)
{
    // The instrument is found but does not answer the set: exit 3, naming the setting.
    const auto r = withSimulator ({ "set", "legato-mode=0" }, "no-reply");
    EXPECT_EQ (r.exitCode, 3);
    EXPECT_TRUE (r.err.contains ("did not answer the request for legato-mode")) << r.err;
    EXPECT_EQ (withoutSimulator ({ "set", "legato-mode=0" }).exitCode, notFoundWithoutSimulator());
}

TEST_F (CliTest, BackupRestoredOntoAnInstrumentWhoseSettingsDiffer)
{
    const auto backupFile = folder.getChildFile ("settings.txt");
    // Backup writes a file: a comment line beginning with '#', then the settings in get's form.
    const auto backup = withSimulator ({ "backup", backupFile.getFullPathName() });
    ASSERT_EQ (backup.exitCode, 0) << backup.err;
    const auto saved = backupFile.loadFileAsString();
    EXPECT_TRUE (saved.startsWith ("#"));
    EXPECT_TRUE (saved.endsWith (defaultSettings)) << saved;

    // The same file as another instrument's backup: every value differs from
    // the simulated instrument's.
    const char* other = "# from the studio's other Quarzwell\n"
                        "receive-channel=all (all channels)\n"
                        "transmit-channel=10\n"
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
    // Restore prints each setting as the instrument reports it after the set, meanings included
    // even where the file had none.
    EXPECT_EQ (restore.out, "receive-channel=all (all channels)\ntransmit-channel=10 (channel 10)\n"
                            "audio-gate-threshold=2 (Low)\nnote-priority=1 (Low)\nlegato-mode=0 (Off)\n"
                            "lfo-key-retrigger=0 (Off)\nvelocity-response=0 (Curve 1)\n"
                            "aftertouch-response=2 (Curve 3)\narpeggiator-hold=1 (On)\n");
    const auto sets = setsSent();
    EXPECT_EQ (sets.size(), 9u);
    // The values in settingsTable order: 16 is "all", 9 is channel 10 (channels count from 1), and
    // the rest are the numbers written.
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
        // A channel written as the byte the instrument keeps, with the
        // channel it means beside it, is not taken for another channel.
        { complete.replace ("transmit-channel=1 (channel 1)", "transmit-channel=9 (channel 10)"),
          "line 2: \"transmit-channel=9 (channel 10)\" contradicts itself: 9 means channel 9 (channels count from 1)." },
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
        // Every refusal happens before the instrument is asked anything.
        EXPECT_TRUE (traced ("in").empty());
    }

    // A missing backup file is a file problem, exit 4, like a bad one.
    const auto missing = withSimulator ({ "restore", folder.getChildFile ("none.txt").getFullPathName() });
    EXPECT_EQ (missing.exitCode, 4);
    EXPECT_TRUE (missing.err.contains ("There is no file")) << missing.err;

    // Binary bytes; a line with an overlong form (E0 8F 91, nine times), which
    // once overran the heap; a surrogate; a sequence cut short at the end.
    std::string overlongLine = "receive-channel=";
    for (int i = 0; i < 9; ++i)
        overlongLine += "\xe0\x8f\x91";
    // The first case holds a NUL byte, so its length, 8, is passed explicitly; built from a plain
    // char pointer, the string would end at the NUL.
    const std::string notTextCases[] { std::string ("\x72\x65\xff\xfe\x00\xc3\x28\x0a", 8), overlongLine + "\n",
                                       "receive-channel=\xed\xa0\x80\n", "receive-channel=3 \xe2\x82" };
    for (auto& bytes : notTextCases)
    {
        file.replaceWithData (bytes.data(), bytes.size());
        const auto notText = withSimulator ({ "restore", file.getFullPathName() });
        EXPECT_EQ (notText.exitCode, 4);
        EXPECT_TRUE (notText.err.contains ("is not a settings backup: it is not UTF-8 text.")) << notText.err;
    }

    // 200000 zero bytes are not text either, yet the refusal is "too large": the size is judged
    // before the content.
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
    // Written with "\n" line endings, so the exact comparison below holds on any platform.
    file.replaceWithText ("keep me\n", false, false, "\n");

    // No terminal and no --yes: the question is refused and the file kept.
    const auto refused = withSimulator ({ "backup", file.getFullPathName() });
    // Exit 5 stands for a question that could not be asked: no terminal on the standard input and
    // no --yes.
    EXPECT_EQ (refused.exitCode, 5);
    EXPECT_TRUE (refused.err.contains ("Overwrite file")) << refused.err;
    EXPECT_TRUE (refused.err.contains ("--yes"));
    EXPECT_EQ (file.loadFileAsString(), "keep me\n");
    // The question comes before the instrument is contacted.
    EXPECT_TRUE (traced ("in").empty());

    const auto agreed = withSimulator ({ "backup", file.getFullPathName(), "--yes" });
    EXPECT_EQ (agreed.exitCode, 0) << agreed.err;
    EXPECT_TRUE (file.loadFileAsString().endsWith (defaultSettings));

    // A folder given as the backup's path is a file problem: exit 4.
    const auto intoFolder = withSimulator ({ "backup", folder.getFullPathName() });
    EXPECT_EQ (intoFolder.exitCode, 4);
    // Cleared so that the check at the end covers the next run only.
    trace.deleteFile();
    const auto nowhere = withSimulator ({ "backup", folder.getChildFile ("no/such/folder.txt").getFullPathName() });
    EXPECT_EQ (nowhere.exitCode, 4);
    // The missing folder named is the deepest one that is missing, "no/such", not the file's path.
    EXPECT_EQ (nowhere.err, "quarzwell: The folder " + folder.getChildFile ("no/such").getFullPathName()
                                + " does not exist.\n");
    EXPECT_TRUE (traced ("in").empty()); // the instrument was not asked
}

TEST_F (CliTest, EveryMeaningStandsForItsValue)
{
    // Each setting once, by a meaning as "get" prints it or as a user types it.
    const auto r = withSimulator ({ "set", "receive-channel=All Channels", "transmit-channel=channel 10",
                                    "audio-gate-threshold=medium", "note-priority=High", "legato-mode=off",
                                    "lfo-key-retrigger=OFF", "velocity-response=curve-3",
                                    "aftertouch-response=Curve 2", "arpeggiator-hold=on" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "receive-channel=all (all channels)\ntransmit-channel=10 (channel 10)\n"
                      "audio-gate-threshold=1 (Medium)\nnote-priority=2 (High)\nlegato-mode=0 (Off)\n"
                      "lfo-key-retrigger=0 (Off)\nvelocity-response=2 (Curve 3)\naftertouch-response=1 (Curve 2)\n"
                      "arpeggiator-hold=1 (On)\n");
    // In settingsTable order: "All Channels" gives 16 and "channel 10" gives 9. Meanings match
    // whatever their case, with spaces or hyphens.
    const uint8_t expected[] = { 16, 9, 1, 2, 0, 0, 2, 1, 1 };
    const auto sets = setsSent();
    for (size_t i = 0; i < settingsTable.size(); ++i)
        EXPECT_EQ (sets.at (settingsTable[i].setCommand), std::vector<uint8_t> { expected[i] }) << settingsTable[i].name;

    // Channels count from 1: channel 16 is the byte 15, channel 1 the byte 0.
    trace.deleteFile();
    // Plain numbers for channels: receive-channel=16 must reach 0x05 as 15, and transmit-channel=1
    // must reach 0x07 as 0.
    const auto numbers = withSimulator ({ "set", "receive-channel=16", "transmit-channel=1" });
    ASSERT_EQ (numbers.exitCode, 0) << numbers.err;
    EXPECT_EQ (numbers.out, "receive-channel=16 (channel 16)\ntransmit-channel=1 (channel 1)\n");
    EXPECT_EQ (setsSent().at (0x05), std::vector<uint8_t> { 15 });
    EXPECT_EQ (setsSent().at (0x07), std::vector<uint8_t> { 0 });
}

TEST_F (CliTest, ASettingNamedTwiceIsAUsageError)
{
    // Equal values count too: "on" and "1" for legato-mode are still the same setting named twice.
    // get refuses a repeated name the same way.
    const std::vector<std::vector<juce::String>> commands {
        { "set", "legato-mode=1", "note-priority=2", "legato-mode=0" },
        { "set", "legato-mode=on", "legato-mode=1" },
        { "get", "legato-mode", "note-priority", "legato-mode" },
    };
    for (auto& args : commands)
    {
        SCOPED_TRACE (juce::StringArray (args.data(), (int) args.size()).joinIntoString (" "));
        const auto r = withSimulator (args);
        EXPECT_EQ (r.exitCode, 1);
        // Only the first repeated name is reported, in an exact sentence.
        EXPECT_EQ (r.err, "quarzwell: legato-mode is named twice: name each setting once.\n");
        EXPECT_TRUE (r.out.isEmpty());
        EXPECT_TRUE (traced ("in").empty()); // the instrument was not even looked for
    }
}

TEST_F (CliTest, PortOptionTalksToThatPairWithoutASearch)
{
    // A port pair that only passes messages on, listed first as ALSA lists "Midi Through".
    const juce::String throughPort = "through-ports=1";
    const auto list = withSimulator ({ "list" }, throughPort);
    EXPECT_TRUE (list.out.contains ("0: Midi Through Port-0\n  1: Quarzwell Simulator\nMIDI outputs:")) << list.out;

    // Counts the universal identity requests the simulator received. The tool sends one per port
    // it asks, so the count shows whether it searched or went straight to one port.
    auto identityRequestsReceived = [this] {
        int count = 0;
        for (auto& m : traced ("in"))
            count += m.bytes == std::vector<uint8_t> { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } ? 1 : 0;
        return count;
    };

    const auto searched = withSimulator ({ "detect" }, throughPort);
    EXPECT_EQ (searched.exitCode, 0) << searched.err;
    EXPECT_TRUE (searched.out.contains ("input 1 \"Quarzwell Simulator\", output 1 \"Quarzwell Simulator\""))
        << searched.out;

    // The port given by full name, by number with the short option, and with the option after the
    // command.
    for (std::vector<juce::String> args : { std::vector<juce::String> { "--port", "Quarzwell Simulator", "get", "legato-mode" },
                                            { "-p", "1", "get", "legato-mode" },
                                            { "get", "legato-mode", "--port", "1" } })
    {
        // args[1] is the port or the command name: enough to tell the three cases apart in a
        // failure.
        SCOPED_TRACE (args[1]);
        trace.deleteFile();
        const auto r = withSimulator (args, throughPort);
        EXPECT_EQ (r.exitCode, 0) << r.err;
        EXPECT_EQ (r.out, "legato-mode=1 (On)\n");
        EXPECT_EQ (identityRequestsReceived(), 1);
    }

    trace.deleteFile();
    // Port 0 is the pass-through pair: the tool asks there, gets no answer and exits 2, and the
    // simulator receives nothing.
    const auto silent = withSimulator ({ "--port", "0", "get" }, throughPort);
    EXPECT_EQ (silent.exitCode, 2);
    EXPECT_EQ (silent.err, "quarzwell: No Quarzwell answered on the port \"0\".\n");
    EXPECT_EQ (identityRequestsReceived(), 0);

    // A part of a name, in any case, that one output holds.
    trace.deleteFile();
    // "simul" matches only the second port, whatever its case.
    const auto part = withSimulator ({ "--port", "simul", "get", "legato-mode" }, throughPort);
    EXPECT_EQ (part.exitCode, 0) << part.err;
    EXPECT_EQ (part.out, "legato-mode=1 (On)\n");
    EXPECT_EQ (identityRequestsReceived(), 1);

    trace.deleteFile();
    // An ambiguous part is a usage error: exit 1, listing every output it matches, and nothing is
    // sent.
    const auto ambiguous = withSimulator ({ "--port", "r", "get" }, throughPort);
    EXPECT_EQ (ambiguous.exitCode, 1);
    EXPECT_EQ (ambiguous.err, "quarzwell: \"r\" is part of the names of several MIDI outputs: 0 \"Midi Through "
                              "Port-0\", 1 \"Quarzwell Simulator\"; give more of the name, or the number.\n");
    EXPECT_TRUE (traced ("in").empty());

    // A number past the last port, a name that matches nothing, a very large number and an address
    // form all get the same refusal.
    for (auto* missing : { "2", "Synth", "99999999", "24:0" })
    {
        const auto r = withSimulator ({ "--port", missing, "detect" }, throughPort);
        EXPECT_EQ (r.exitCode, 1) << missing;
        EXPECT_TRUE (r.err.contains ("There is no MIDI output named, numbered or at the address \""
                                     + juce::String (missing) + "\""))
            << r.err;
    }
}

TEST_F (CliTest, ListsAndDetectsAsJson)
{
    // Both arrays hold the pass-through port at index 0 and the simulator at index 1.
    const auto list = withSimulator ({ "list", "--json" }, "through-ports=1");
    ASSERT_EQ (list.exitCode, 0) << list.err;
    const auto ports = juce::JSON::parse (list.out);
    for (auto* key : { "inputs", "outputs" })
    {
        SCOPED_TRACE (key);
        const auto* array = ports[key].getArray();
        ASSERT_NE (array, nullptr) << list.out;
        ASSERT_EQ (array->size(), 2);
        EXPECT_EQ ((int) (*array)[1]["index"], 1);
        EXPECT_EQ ((*array)[1]["name"].toString(), "Quarzwell Simulator");
        EXPECT_EQ ((*array)[0]["name"].toString(), "Midi Through Port-0");
    }

    // The options are joined by commas, so the through port and the version apply together.
    const auto found = withSimulator ({ "detect", "--json" }, "through-ports=1,version=1.0.0.7");
    ASSERT_EQ (found.exitCode, 0) << found.err;
    const auto outdated = juce::JSON::parse (found.out);
    EXPECT_TRUE ((bool) outdated["found"]) << found.out;
    EXPECT_EQ (outdated["state"].toString(), "firmware");
    EXPECT_EQ ((int) outdated["input"]["index"], 1);
    EXPECT_EQ (outdated["output"]["name"].toString(), "Quarzwell Simulator");
    EXPECT_EQ (outdated["firmware"].toString(), "1.0.0.7");
    EXPECT_TRUE ((bool) outdated["outdated"]);
    // The simulator's default version is not reported as outdated.
    EXPECT_FALSE ((bool) juce::JSON::parse (withSimulator ({ "detect", "--json" }).out)["outdated"]);

    const auto bootLoader = juce::JSON::parse (withSimulator ({ "detect", "--json" }, "bootloader").out);
    EXPECT_EQ (bootLoader["state"].toString(), "boot-loader");
    // In the boot loader there is no firmware version, so the property is left out rather than
    // given empty.
    EXPECT_FALSE (bootLoader.hasProperty ("firmware"));

    // Exit 2, but the standard output is still a JSON object, with found false, for scripts that
    // parse it.
    const auto none = withSimulator ({ "detect", "--json" }, "no-identity");
    EXPECT_EQ (none.exitCode, 2);
    const auto absent = juce::JSON::parse (none.out);
    ASSERT_TRUE (absent.isObject()) << none.out;
    EXPECT_FALSE ((bool) absent["found"]);
    EXPECT_TRUE (none.err.contains ("No Quarzwell answered")) << none.err;
}

TEST_F (CliTest, BackupToStandardOutputRestoreFromStandardInput)
{
    // "-" names the standard output: no file named "-" may appear in the working directory.
    const auto backup = withSimulator ({ "backup", "-" });
    ASSERT_EQ (backup.exitCode, 0) << backup.err;
    EXPECT_TRUE (backup.out.startsWith ("# Quarzwell settings")) << backup.out;
    EXPECT_TRUE (backup.out.endsWith (defaultSettings)) << backup.out;
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("-").exists());

    trace.deleteFile();
    // Only note-priority is changed, to a meaning, in text fed through the standard input.
    const auto changed = juce::String (defaultSettings).replace ("note-priority=0 (Last)", "note-priority=high");
    const auto restore = withSimulator ({ "restore", "-" }, {}, changed);
    ASSERT_EQ (restore.exitCode, 0) << restore.err;
    EXPECT_TRUE (restore.out.contains ("note-priority=2 (High)\n")) << restore.out;
    EXPECT_EQ (setsSent().at (0x0b), std::vector<uint8_t> { 2 });

    trace.deleteFile();
    const auto notBackup = withSimulator ({ "restore", "-" }, {}, "hello\n");
    EXPECT_EQ (notBackup.exitCode, 4);
    EXPECT_TRUE (notBackup.err.startsWith ("quarzwell: The standard input is not a settings backup: line 1:"))
        << notBackup.err;
    // 100000 characters, more than the 65536 bytes a backup may hold.
    const auto tooLarge = withSimulator ({ "restore", "-" }, {}, juce::String::repeatedString ("#", 100000));
    EXPECT_EQ (tooLarge.exitCode, 4);
    EXPECT_TRUE (tooLarge.err.contains ("The standard input is too large")) << tooLarge.err;
    EXPECT_TRUE (traced ("in").empty());
}

TEST_F (CliTest, MonitorPrintsTheInstrumentsMessagesUntilCtrlC)
{
    // Counts the Active Sensing bytes (0xFE) the simulator sent, to know that a few have gone out
    // before the interrupt.
    auto beatsSent = [this] {
        int count = 0;
        for (auto& m : traced ("out"))
            count += m.bytes == std::vector<uint8_t> { 0xfe } ? 1 : 0;
        return count;
    };

    // Once with decoded names, once with raw hex bytes.
    for (const bool raw : { false, true })
    {
        SCOPED_TRACE (raw ? "raw" : "decoded");
        trace.deleteFile();
        const auto setting = simulator().toStdString();
        std::vector<std::string> args { "monitor" };
        if (raw)
            args.push_back ("--raw");
        auto process = start (args, &setting);
        ASSERT_NE (process, nullptr);
        // Running once it has printed its first line; then a few beats of Active Sensing.
        EXPECT_TRUE (waitUntil ([&] { return outputSoFar().contains ("Ctrl-C stops.") && beatsSent() >= 3; }, 30000));
        // Where the interrupt cannot be sent, the child is killed. A known reason skips the test;
        // with no reason the test fails.
        if (! process->interrupt())
        {
            const auto why = ToolProcess::whyInterruptCannotBeSent();
            process->forceEnd();
            if (why.empty())
                FAIL() << "Ctrl-C could not be sent";
            GTEST_SKIP() << why;
        }
        const auto r = finish (std::move (process));
        EXPECT_EQ (r.exitCode, 0) << r.err;

        juce::StringArray lines;
        lines.addLines (r.out.trimEnd());
        ASSERT_GE (lines.size(), 4) << r.out;
        EXPECT_TRUE (lines[0].startsWith ("Listening to the Quarzwell on input 0 \"Quarzwell Simulator\"")) << lines[0];
        EXPECT_TRUE (lines[1].endsWith (raw ? "to    F0 7E 7F 06 01 F7" : "to    Identity Request")) << lines[1];
        EXPECT_TRUE (r.out.contains (raw ? "from  F0 7E 01 06 02 00 22 51 04 00 01 01 01 00 02 01 F7\n"
                                         : "from  Identity Reply: Quarzwell, firmware 1.0.2.1, device id 1\n"))
            << r.out;

        // Every beat is counted once; the last line counts every message.
        int beats = 0;
        // Repeated beats are folded into one line with a count, so "from  Active Sensing x3" and
        // "x2" add up to 5.
        for (auto& line : lines)
            if (line.contains (raw ? "from  FE x" : "from  Active Sensing x"))
                beats += line.fromFirstOccurrenceOf (" x", false, false).getIntValue();
        EXPECT_GE (beats, 1) << r.out;
        // At most the number the simulator sent: beats still in transit when the tool stopped are
        // not printed.
        EXPECT_LE (beats, beatsSent());
        // The total is the beats plus the one identity reply. Example: 5 beats give "Stopped: 6
        // messages from the instrument."
        EXPECT_EQ (lines[lines.size() - 1], "Stopped: " + juce::String (beats + 1) + " messages from the instrument.");
    }

    {
        // The identity reply alone: one message, in the singular.
        trace.deleteFile();
        // Without Active Sensing the identity reply is the only message from the instrument.
        const auto setting = simulator ("no-active-sensing").toStdString();
        auto process = start ({ "monitor" }, &setting);
        ASSERT_NE (process, nullptr);
        EXPECT_TRUE (waitUntil ([&] { return outputSoFar().contains ("from  Identity Reply"); }, 30000));
        ASSERT_TRUE (process->interrupt()); // under Wine, which cannot send it, the case was skipped above
        const auto r = finish (std::move (process));
        EXPECT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.endsWith ("\nStopped: 1 message from the instrument.\n")) << r.out;
    }

    // No identity reply: the monitor never starts listening and exits 2.
    const auto absent = withSimulator ({ "monitor" }, "no-identity");
    EXPECT_EQ (absent.exitCode, 2);
    EXPECT_TRUE (absent.err.contains ("No Quarzwell answered")) << absent.err;
}

#if ! JUCE_WINDOWS // quarzwell-sim is a program of the ALSA sequencer
TEST (QuarzwellSim, TellsItsVersion)
{
    // The simulator program itself, started directly rather than through the fixture.
    juce::ChildProcess sim;
    ASSERT_TRUE (sim.start (juce::StringArray { QUARZWELL_SIM, "--version" }));
    // All output is read before waiting, so the child is not left blocked on a full pipe.
    const auto out = withoutJuceGreeting (sim.readAllProcessOutput());
    ASSERT_TRUE (sim.waitForProcessToFinish (60000));
    EXPECT_EQ (sim.getExitCode(), 0u);
    // The printed version comes from the same QUARZWELL_VERSION macro as the build.
    EXPECT_EQ (out, "quarzwell-sim " QUARZWELL_VERSION "\n");
}
#endif

//==============================================================================
TEST_F (CliTest, PresetPushedAndPulledBackIdentical)
{
    const auto preset = distinctPreset();
    const auto file = dataFile ("lead.preset", presetKey, preset);

    // --verify makes the tool dump the slot after storing it and compare it with the file.
    const auto r = withSimulator ({ "preset", "push", file.getFullPathName(), "9", "--verify" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "The preset of " + file.getFullPathName() + " is stored in slot 9.\n"
                      "Slot 9 was read back: it holds the preset of the file.\n");
    // Seen on the wire: the upload carried the file's bytes, the store named
    // slot 9, and the dump of slot 9 that followed brought the same bytes back.
    EXPECT_EQ (presetBytes ("in"), preset);
    EXPECT_EQ (presetBytes ("out"), preset);
    const auto stores = sentWithCommand (0x1b);
    ASSERT_EQ (stores.size(), 1u);
    // Index 9 of the store frame is the slot number.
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

    // A freshly built PresetSlots gives the content the simulator's slot 3 holds when it starts.
    const auto factory = PresetSlots().contentOf (3);
    const std::vector<uint8_t> expected (factory.begin(), factory.end());
    Preset saved;
    ASSERT_TRUE (loadFromFile (saved, file));
    EXPECT_EQ (bytesOfBlock (saved.getBlock()), expected);
    // 114 bytes on disk for an 87-byte preset: the container around the preset.
    EXPECT_EQ (file.getSize(), 114);

    const auto shown = withoutSimulator ({ "preset", "show", file.getFullPathName() });
    EXPECT_EQ (shown.exitCode, 0) << shown.err;
    juce::StringArray lines;
    lines.addLines (shown.out.trimEnd());
    // 87 bytes give five full rows (80 bytes) and one row of 7 starting at offset 0x0050, which is
    // 80.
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
    // The container is right but its key is the firmware's.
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
    // Each bad file with the sentence it must be refused with: not a container, the wrong key, too
    // few bytes, missing, a folder, too large.
    const Case cases[] {
        { text, " is not a valid preset file." },
        { firmwareKeyed, " is not a valid preset file." },
        { shortPreset, "is incomplete: it holds 40 of the 87 bytes of a preset." },
        { missing, "There is no file " },
        { folder, " is a folder, not a preset file." },
        { oneTooMany, "is too large for a preset file: a preset file holds at most 114 bytes." },
        { huge, "is too large for a preset file: a preset file holds at most 114 bytes." },
    };
    for (auto& c : cases)
        for (auto* command : { "check", "show", "push" })
        {
            SCOPED_TRACE (c.file.getFileName() + " " + command);
            std::vector<juce::String> args { "preset", command, c.file.getFullPathName() };
            // push also needs a slot, which is never reached: the file is refused first.
            if (juce::String (command) == "push")
                args.push_back ("4");
            const auto r = withSimulator (args);
            EXPECT_EQ (r.exitCode, 4);
            // One line that names the file and says what is wrong with it.
            EXPECT_TRUE (r.err.startsWith ("quarzwell: ")) << r.err;
            EXPECT_TRUE (r.err.contains (c.file.getFullPathName())) << r.err;
            EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
            // The first newline is the last character: one line.
            EXPECT_EQ (r.err.indexOfChar ('\n'), r.err.length() - 1) << r.err;
            EXPECT_TRUE (r.out.isEmpty()) << r.out;
            EXPECT_TRUE (traced ("in").empty());
        }
    EXPECT_FALSE (missing.exists()); // looked at, not created
}

TEST_F (CliTest, PullLeavesAnExistingFileAloneUnlessAllowed)
{
    const auto file = dataFile ("keep.preset", presetKey, distinctPreset());
    const auto before = file.loadFileAsString();

    // The file exists and there is no --yes: exit 5, and neither the file nor the instrument is
    // touched.
    const auto refused = withSimulator ({ "preset", "pull", "2", file.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 5);
    EXPECT_TRUE (refused.err.contains ("Overwrite preset: Are you sure to overwrite the previous preset ?")) << refused.err;
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (traced ("in").empty());

    const auto notAPreset = folder.getChildFile ("readme.txt");
    notAPreset.replaceWithText ("mine\n", false, false, "\n");
    // --yes allows replacing a preset file only: a file that is not one is refused (exit 4) and
    // kept.
    const auto wrongKind = withSimulator ({ "preset", "pull", "2", notAPreset.getFullPathName(), "--yes" });
    EXPECT_EQ (wrongKind.exitCode, 4);
    EXPECT_EQ (notAPreset.loadFileAsString(), "mine\n");

    // The missing folder is found before the instrument is contacted.
    const auto nowhere = withSimulator ({ "preset", "pull", "2", folder.getChildFile ("no/x.preset").getFullPathName() });
    EXPECT_EQ (nowhere.exitCode, 4);
    EXPECT_TRUE (traced ("in").empty());

    // --yes works before the command as well as after it.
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

    // A pull that fails never creates its target: the file is written only after the whole dump
    // has arrived.
    const auto silentDump = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, "preset-no-answer");
    EXPECT_EQ (silentDump.exitCode, 3);
    EXPECT_TRUE (silentDump.err.contains ("Unable to receive the preset of slot 1")) << silentDump.err;
    EXPECT_FALSE (target.exists());

    // A dump that stops short of a whole preset is a failure of the instrument (exit 3), not of
    // the file.
    const auto shortDump = withSimulator ({ "preset", "pull", "1", target.getFullPathName() }, "preset-dump-size=50");
    EXPECT_EQ (shortDump.exitCode, 3);
    EXPECT_FALSE (target.exists());

    trace.deleteFile();
    // Once the instrument refuses the upload, no store of slot 6 follows.
    const auto refused = withSimulator ({ "preset", "push", file.getFullPathName(), "6" }, "preset-fd");
    EXPECT_EQ (refused.exitCode, 3);
    EXPECT_TRUE (refused.err.contains ("Unable to send the preset of the file")) << refused.err;
    EXPECT_TRUE (sentWithCommand (0x1b).empty()); // no store after a failed upload

    // Asked for the same packet without end: the upload fails, and nothing is stored.
    trace.deleteFile();
    // Packet 4 is asked for again without end; the sixteenth repeat is the last the tool sends
    // before giving up.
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
    // Packet 2 is asked for three more times; the upload still arrives whole and passes its
    // --verify.
    const auto resent = withSimulator ({ "preset", "push", file.getFullPathName(), "6", "--verify" },
                                       "preset-send-again=3,preset-fault-at=2");
    EXPECT_EQ (resent.exitCode, 0) << resent.err;

    // An upload that every message acknowledged but that the slot does not hold fails its check.
    const auto notStored = withSimulator ({ "preset", "push", file.getFullPathName(), "6", "--verify" }, "preset-no-store");
    EXPECT_EQ (notStored.exitCode, 3);
    EXPECT_TRUE (notStored.err.contains ("Slot 6 does not hold the preset of the file \"" + file.getFullPathName()
                                         + "\" after the upload: the instrument did not store it."))
        << notStored.err;

    // Without the simulator both transfers end as detect does: not found, or MIDI system
    // unreachable.
    EXPECT_EQ (withoutSimulator ({ "preset", "push", file.getFullPathName(), "6" }).exitCode, notFoundWithoutSimulator());
    EXPECT_EQ (withoutSimulator ({ "preset", "pull", "6", target.getFullPathName() }).exitCode, notFoundWithoutSimulator());
}

//==============================================================================
TEST_F (CliTest, BacksUpARangeOfSlotsAndSendsItBack)
{
    const auto backupFolder = folder.getChildFile ("slots");
    // Progress goes to the standard error, one entry per slot with its position in the range: slot
    // 123 is 4 of 4.
    const auto backedUp = withSimulator ({ "preset", "backup", backupFolder.getFullPathName(), "--slots", "120-123" });
    ASSERT_EQ (backedUp.exitCode, 0) << backedUp.err;
    EXPECT_TRUE (backedUp.err.contains ("slot 123 (4 of 4)")) << "progress: " << backedUp.err;
    // One file per slot, named "Slot <n>.preset", and nothing else in the folder.
    EXPECT_EQ (backupFolder.findChildFiles (juce::File::findFiles, false).size(), 4);
    for (int slot = 120; slot <= 123; ++slot)
    {
        SCOPED_TRACE (slot);
        Preset saved;
        ASSERT_TRUE (loadFromFile (saved, backupFolder.getChildFile ("Slot " + juce::String (slot) + ".preset")));
        const auto inSlot = PresetSlots().contentOf (slot);
        EXPECT_EQ (bytesOfBlock (saved.getBlock()), std::vector<uint8_t> (inSlot.begin(), inSlot.end()));
    }

    // Two of them back: each goes into its own slot, and each is stored.
    trace.deleteFile();
    // Only 121 and 122 of the four files are sent; each store names its own slot at index 9.
    const auto restored = withSimulator ({ "--yes", "preset", "restore", backupFolder.getFullPathName(), "--slots", "121-122" });
    ASSERT_EQ (restored.exitCode, 0) << restored.err;
    std::vector<uint8_t> storedSlots;
    for (auto& frame : sentWithCommand (0x1b))
        storedSlots.push_back (frame[9]);
    EXPECT_EQ (storedSlots, (std::vector<uint8_t> { 121, 122 }));

    // A slot file that can't be used is the file's fault (exit 4, with its
    // reason), not the instrument's; the other slot is still sent.
    const auto slotFile = backupFolder.getChildFile ("Slot 121.preset");
    // A sparse 3 GiB file at slot 121's name.
    ASSERT_TRUE (setFileSize (slotFile, juce::int64 (3) << 30));
    trace.deleteFile();
    const auto tooLarge = withSimulator ({ "--yes", "preset", "restore", backupFolder.getFullPathName(), "--slots", "121-122" });
    EXPECT_EQ (tooLarge.exitCode, 4) << tooLarge.err;
    EXPECT_TRUE (tooLarge.err.contains ("Slot 121: " + slotFile.getFullPathName()
                                        + " is too large for a preset file: a preset file holds at most 114 bytes."))
        << tooLarge.err;
    EXPECT_TRUE (tooLarge.err.contains ("Slot 121 kept its preset: its file can't be used.")) << tooLarge.err;
    // The bad file is reported as the file's fault, not as a failed store.
    EXPECT_FALSE (tooLarge.err.contains ("could not be stored")) << tooLarge.err;
    storedSlots.clear();
    for (auto& frame : sentWithCommand (0x1b))
        storedSlots.push_back (frame[9]);
    // Slot 122 is still stored after 121 is skipped.
    EXPECT_EQ (storedSlots, (std::vector<uint8_t> { 122 }));
    slotFile.deleteFile();

    // A slot that can't be fetched is named, and the others are kept.
    const auto partial = folder.getChildFile ("partial");
    // The simulator fails the dump of slot 122 only: exit 3, and the files of 121 and 123 are
    // still written.
    const auto broken = withSimulator ({ "preset", "backup", partial.getFullPathName(), "--slots", "121-123" },
                                       "preset-broken-slot=122");
    EXPECT_EQ (broken.exitCode, 3);
    EXPECT_TRUE (broken.err.contains ("Slot 122 could not be fetched; its file was left as it was.")) << broken.err;
    EXPECT_TRUE (partial.getChildFile ("Slot 121.preset").existsAsFile());
    EXPECT_FALSE (partial.getChildFile ("Slot 122.preset").exists());
    EXPECT_TRUE (partial.getChildFile ("Slot 123.preset").existsAsFile());

    // One slot is one slot, backing up and sending back: the progress names
    // the slots that have a file, not the whole range looked at.
    const auto one = folder.getChildFile ("one");
    const auto single = withSimulator ({ "preset", "backup", one.getFullPathName(), "--slots", "7" });
    ASSERT_EQ (single.exitCode, 0) << single.err;
    EXPECT_TRUE (single.err.contains ("Backing up slot 7: slot 7 (1 of 1)")) << single.err;
    trace.deleteFile();
    // Without --slots, restore takes the slots whose files are in the folder, here slot 7 alone.
    const auto sentOne = withSimulator ({ "--yes", "preset", "restore", one.getFullPathName() });
    ASSERT_EQ (sentOne.exitCode, 0) << sentOne.err;
    EXPECT_TRUE (sentOne.err.contains ("Sending a preset to slot 7: slot 7 (1 of 1)")) << sentOne.err;
    EXPECT_FALSE (sentOne.err.contains ("slots 0-127")) << sentOne.err;
    ASSERT_EQ (sentWithCommand (0x1b).size(), 1u);
    EXPECT_EQ (sentWithCommand (0x1b)[0][9], 7);

    // A reversed range, a slot past 127 and a non-number are usage errors, refused even without an
    // instrument.
    for (auto* range : { "5-3", "0-128", "x" })
    {
        const auto misuse = withoutSimulator ({ "preset", "backup", partial.getFullPathName(), "--slots", range });
        EXPECT_EQ (misuse.exitCode, 1) << range;
    }
}

#if ! JUCE_WINDOWS // the kinds of file (FIFOs, devices, links, permission bits, names that are not UTF-8) are Linux's
//==============================================================================
// Every file input of the tool against every kind of thing a path can name.
// Each cell ends by itself (finish() gives it two minutes, then fails it):
// a good file is taken, anything else refused with its sentence and exit
// code before anything reaches the instrument. A settings backup on the
// standard input is held to the same bound.
TEST_F (CliTest, EachFileInputTakesOnlyAGoodFileOfItsKind)
{
    using file_kinds::Kind;

    // Good files of each kind: a preset file, the tool's own backup, the shipped release.
    const auto presetFile = dataFile ("good.preset", presetKey, distinctPreset());
    // The good backup is one the tool wrote itself, from the simulator.
    const auto backupFile = folder.getChildFile ("good.txt");
    const auto backedUp = withSimulator ({ "backup", backupFile.getFullPathName() });
    ASSERT_EQ (backedUp.exitCode, 0) << backedUp.err;
    // The release file shipped next to the tool binary.
    const auto releaseFile = juce::File (QUARZWELL_TOOL).getSiblingFile (HWUpdater::releaseFileName);
    juce::MemoryBlock goodPreset, goodBackup, goodRelease;
    ASSERT_TRUE (presetFile.loadFileAsData (goodPreset) && backupFile.loadFileAsData (goodBackup)
                 && releaseFile.loadFileAsData (goodRelease));

    constexpr int slot = 5;
    // One file input of the tool: the good content for a good cell, the refusal texts, and how to
    // build the command line from the path.
    struct Input
    {
        const char* name;
        const juce::MemoryBlock& good;
        const char* fileKind;
        size_t maxBytes;
        const char* emptySentence; // an empty file's refusal, after its path
        bool slotFile;             // the path is "Slot 005.preset" in the folder given
        std::vector<std::string> (*arguments) (const std::string& path);
    };
    // One row per command that reads a file. maxBytes is the limit quoted in size refusals: 114
    // for presets, 64 KiB for backups, 524313 for releases.
    const Input inputs[] = {
        { "preset check", goodPreset, "preset file", 114, " is not a valid preset file.", false,
          [] (const std::string& p) { return std::vector<std::string> { "preset", "check", p }; } },
        { "preset push", goodPreset, "preset file", 114, " is not a valid preset file.", false,
          // read back: a store is never answered, so the tool could end before the trace shows it
          [] (const std::string& p) { return std::vector<std::string> { "preset", "push", p, "5", "--verify" }; } },
        { "a slot file of preset restore", goodPreset, "preset file", 114,
          "This file is not an ulverin crypted firmware file.", true,
          [] (const std::string& p) {
              // Restore is given the folder, the path up to its last '/', and only slot 5.
              return std::vector<std::string> { "--yes", "preset", "restore", p.substr (0, p.rfind ('/')), "--slots", "5" };
          } },
        { "restore", goodBackup, "settings backup", 64 * 1024, " is not a settings backup: it does not hold receive-channel.",
          false, [] (const std::string& p) { return std::vector<std::string> { "restore", p }; } },
        { "firmware check", goodRelease, "firmware release file", 524313, " is not a firmware release file.", false,
          [] (const std::string& p) { return std::vector<std::string> { "firmware", "check", p }; } },
        { "firmware update", goodRelease, "firmware release file", 524313, " is not a firmware release file.", false,
          [] (const std::string& p) { return std::vector<std::string> { "--yes", "firmware", "update", p }; } },
    };

    // Numbers the cells, so each pair of input and kind gets a fresh folder.
    int row = 0;
    for (const auto& input : inputs)
        for (const auto kind : file_kinds::all)
        {
            SCOPED_TRACE (juce::String (input.name) + ", " + file_kinds::nameOf (kind));
            // Each cell in a folder of its own; a slot file sits in the folder restore is given.
            // (removed by raw name first: JUCE's listing passes over a name that is not text)
            const auto cell = folder.getChildFile ("cell " + juce::String (++row));
            // Removed by its raw name so a leftover whose name is not text is removed too.
            std::filesystem::remove_all (cell.getFullPathName().toStdString());
            ASSERT_TRUE (cell.createDirectory().wasOk());
            auto path = file_kinds::pathFor (kind, cell, input.slotFile ? slotFileName (slot) : "given");
            // The slot file's name is fixed, so the bytes that are not UTF-8 go into the folder's
            // name, which is the argument restore receives.
            if (input.slotFile && kind == Kind::notUtf8Name)
            {
                // The folder's name is what restore is given: it carries the bytes.
                const auto inner = file_kinds::pathFor (kind, cell, "slots");
                ASSERT_EQ (::mkdir (inner.c_str(), 0755), 0);
                path = inner + "/" + slotFileName (slot).toStdString();
            }
            // make writes the good content for a good cell; errno explains a failure to create the
            // kind.
            ASSERT_TRUE (file_kinds::make (kind, path, input.good)) << std::strerror (errno);
            const auto args = input.arguments (path);
            const juce::String shownPath (path);

            // Root reads whatever the permission bits say: that cell runs as
            // nobody, whose simulator writes the trace.
            trace.deleteFile();
            // Root can read an unreadable file, so only that cell runs as the other user when the
            // tests run as root.
            asOtherUser = kind == Kind::unreadable && geteuid() == 0;
            if (asOtherUser)
            {
                // The trace is created and made writable by everyone, so the simulator started
                // under the other user can write to it.
                ASSERT_TRUE (trace.create().wasOk());
                ASSERT_EQ (::chmod (trace.getFullPathName().toRawUTF8(), 0666), 0);
            }
            const std::string simulatorSetting = simulator().toStdString();
            const auto r = runWithBytes (args, &simulatorSetting);
            // Reset at once, so only the unreadable cell runs as the other user.
            asOtherUser = false;

            // What the instrument was sent of a preset, a store, settings or firmware.
            const bool presetSent = ! sentWithCommand (0x1b).empty() || ! presetBytes ("in").empty();
            const bool anythingButTheConnect = presetSent || ! setsSent().empty();
            if (kind == Kind::good)
            {
                EXPECT_EQ (r.exitCode, 0) << r.err;
                // The good push and the good slot restore must each store exactly once; check and
                // the other commands store nothing.
                if (juce::String (input.name) == "preset push" || input.slotFile)
                {
                    EXPECT_EQ (sentWithCommand (0x1b).size(), 1u);
                }
                continue;
            }
            if (kind == Kind::notUtf8Name)
            {
                // The reported argument number is the position in args plus one, the program being
                // argv[0]. Example: {"preset", "check", path} puts the path at index 2, so
                // "argument 3".
                const auto at = std::find (args.begin(), args.end(), input.slotFile ? path.substr (0, path.rfind ('/')) : path);
                EXPECT_EQ (r.exitCode, 1) << r.err;
                EXPECT_EQ (r.err, "quarzwell: argument " + juce::String ((int) (at - args.begin()) + 1)
                                      + " is not UTF-8 text.\n");
                EXPECT_TRUE (traced ("in").empty());
                continue;
            }

            // The refusal sentence for this kind of file, quoting its path, kind name and size
            // limit.
            auto sentence = file_kinds::refusal (kind, shownPath, input.fileKind, input.maxBytes);
            // An empty file's sentence follows its path when it begins with a space; otherwise it
            // stands alone.
            if (kind == Kind::empty)
                sentence = juce::String (input.emptySentence).startsWith (" ") ? shownPath + input.emptySentence
                                                                                : juce::String (input.emptySentence);
            // A missing name or a link loop leaves the folder with no file for slot 5, and the
            // refusal is about the folder.
            if (input.slotFile && (kind == Kind::symlinkLoop || kind == Kind::missing))
                // No file stands at the slot's name: the folder holds none of the range.
                sentence = shownPath.upToLastOccurrenceOf ("/", false, false) + " holds no preset file of slot 5";
            else if (input.slotFile)
                sentence = "Slot 5: " + sentence;
            EXPECT_EQ (r.exitCode, 4) << r.err;
            EXPECT_TRUE (r.err.contains (sentence)) << "expected: " << sentence << "\n" << r.err;
            // Restore connects before it reads the slot files, so the trace is not empty; only the
            // slot must be neither sent nor stored.
            if (input.slotFile)
            {
                // The tool connects first; the slot is neither sent nor stored.
                EXPECT_FALSE (anythingButTheConnect);
                if (kind != Kind::symlinkLoop && kind != Kind::missing)
                {
                    EXPECT_TRUE (r.err.contains ("Slot 5 kept its preset: its file can't be used.")) << r.err;
                }
            }
            else
                EXPECT_TRUE (traced ("in").empty()) << "refused before the instrument is touched";
        }

    // The standard input for "-": bounded as a backup file is.
    const auto flood = withSimulator ({ "restore", "-" }, {}, juce::String::repeatedString ("a", 100000));
    EXPECT_EQ (flood.exitCode, 4);
    EXPECT_TRUE (flood.err.contains (
        "The standard input is too large for a settings backup: a settings backup holds at most 65536 bytes."))
        << flood.err;
    EXPECT_TRUE (traced ("in").empty());
}

#endif

TEST_F (CliTest, ChecksReleaseFilesWithoutTouchingTheInstrument)
{
    // With no path, check takes the release file shipped beside the tool.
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
    // For each file, the sentence its refusal must contain. The image of 512 * 1024 + 1 bytes is
    // one byte more than the 524288 that fit.
    const Case cases[] {
        { text, "is not a firmware release file." },
        { dataFile ("preset.qzf", presetKey, distinctPreset()), "is not a firmware release file." },
        { dataFile ("empty.qzf", firmwareKey, {}), "holds no firmware image." },
        { dataFile ("big.qzf", firmwareKey, std::vector<uint8_t> (512 * 1024 + 1, 0x55)),
          "is too large for a firmware release file: a firmware release file holds at most 524313 bytes." },
        { missing, "There is no file" },
        { huge, "is too large for a firmware release file: a firmware release file holds at most 524313 bytes." },
    };
    for (auto& c : cases)
        for (auto* command : { "check", "update" })
        {
            SCOPED_TRACE (c.file.getFileName() + " " + command);
            // --yes is given to update so that no question stops it: the file alone must be the
            // reason for the refusal.
            const auto r = withSimulator ({ "firmware", command, c.file.getFullPathName(), "--yes" });
            EXPECT_EQ (r.exitCode, 4);
            EXPECT_TRUE (r.err.contains (c.sentence)) << r.err;
            EXPECT_EQ (r.err.indexOfChar ('\n'), r.err.length() - 1) << "one line: " << r.err;
            EXPECT_TRUE (traced ("in").empty());
        }
    // One sentence, the tool's, without the reader's "Checking error" line before it.
    EXPECT_EQ (withSimulator ({ "firmware", "check", text.getFullPathName() }).err,
               "quarzwell: " + text.getFullPathName() + " is not a firmware release file.\n");
    EXPECT_EQ (withSimulator ({ "firmware", "check", folder.getFullPathName() }).err,
               "quarzwell: " + folder.getFullPathName() + " is a folder, not a firmware release file.\n");
    // Checking a missing path must not create it.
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
        const char* installed;
    };
    // A running instrument must first be told to enter its boot loader; one already in it must not
    // be.
    const Case cases[] {
        { "version=1.0.0.7", true, "Quarzwell found with firmware 1.0.0.7 (outdated).", "1.0.0.7" },
        { "version=1.0.0.7,bootloader", false, "Quarzwell found waiting in its boot loader.", "its boot loader" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.simulatorOptions);
        trace.deleteFile();
        const auto r = withSimulator ({ "firmware", "update", "--yes" }, c.simulatorOptions);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.startsWith (c.foundLine)) << r.out;
        EXPECT_TRUE (r.out.endsWith ("The Quarzwell now reports firmware 1.0.2.1.\n")) << r.out;
        // The question is answered by --yes, and the output says so.
        EXPECT_TRUE (r.err.contains ("yes (--yes)"));
        // Plain progress lines, as the standard error is no terminal here.
        for (int percent = 0; percent <= 100; percent += 10)
            EXPECT_TRUE (r.err.contains ("Firmware update: " + juce::String (percent) + "%\n")) << percent;
        EXPECT_TRUE (r.err.contains ("Update the firmware from " + juce::String (c.installed)
                                     + " to the release 1.0.2.1?")) << r.err;
        // Sent is not yet updated: no success is claimed before the instrument reports the release.
        EXPECT_FALSE (r.err.contains ("successfully")) << r.err;
        EXPECT_TRUE (r.err.contains ("The firmware has been sent. Waiting up to 30 s")) << r.err;
        // 0x00 is sent once to leave the running firmware, never when the boot loader already
        // waits.
        EXPECT_EQ (sentWithCommand (0x00).size(), c.enterBootLoaderExpected ? 1u : 0u);

        // The simulated instrument's last Identity Reply carries the new version.
        std::vector<uint8_t> lastIdentity;
        // The last 17-byte universal identity reply the simulator sent, after the restart.
        for (auto& m : traced ("out"))
            if (m.bytes.size() == 17 && m.bytes[1] == 0x7e && m.bytes[4] == 0x02)
                lastIdentity = m.bytes;
        ASSERT_EQ (lastIdentity.size(), 17u);
        // Bytes 10 to 15 of the reply end with 1, 0, 2, 1, the release 1.0.2.1.
        EXPECT_EQ (std::vector<uint8_t> (lastIdentity.begin() + 10, lastIdentity.begin() + 16),
                   (std::vector<uint8_t> { 0x01, 0x01, 1, 0, 2, 1 }));
    }
}

TEST_F (CliTest, FirmwareUpdateStopsClearly)
{
    // Without --yes the question is refused (exit 5), before anything is sent to the instrument.
    const auto unconfirmed = withSimulator ({ "firmware", "update" }, "version=1.0.0.7");
    EXPECT_EQ (unconfirmed.exitCode, 5);
    EXPECT_TRUE (unconfirmed.err.contains ("--yes")) << unconfirmed.err;
    EXPECT_TRUE (sentWithCommand (0x00).empty());

    EXPECT_EQ (withoutSimulator ({ "firmware", "update", "--yes" }).exitCode, notFoundWithoutSimulator());

    trace.deleteFile();
    // bl-stop-after=40 makes the boot loader stop answering partway through: exit 3, and no
    // success line.
    const auto stopped = withSimulator ({ "firmware", "update", "--yes" }, "bootloader,bl-stop-after=40");
    EXPECT_EQ (stopped.exitCode, 3);
    EXPECT_TRUE (stopped.err.contains ("Update error: The firmware update did not complete")) << stopped.err;
    EXPECT_FALSE (stopped.err.contains ("Firmware update: complete"));
    EXPECT_FALSE (stopped.out.contains ("now reports"));
}

TEST_F (CliTest, FirmwareUpdateIsDoneOnlyWhenTheInstrumentRunsTheRelease)
{
    const auto code = bytesOfBlock (FirmwareImage::releaseCode());
    // Builds a release file from the shipped code with the given version; damaged flips bit 0x10
    // of the middle byte of the image.
    auto release = [&] (const char* name, std::array<uint8_t, 4> version, bool damaged) {
        auto image = bytesOfBlock (FirmwareImage::make (version.data(), code.data(), code.size()));
        if (damaged)
            image[image.size() / 2] ^= 0x10;
        return dataFile (name, firmwareKey, image);
    };
    struct Case
    {
        const char* name;
        juce::File file;
        int exitCode;
        juce::String said;
    };
    // A damaged image that the boot loader does not start; a version other than the one in the
    // file name; and a name without a version, where whatever version the instrument reports is
    // accepted.
    const Case cases[] = {
        { "a damaged image", release ("Quarzwell_Firmware_Release_V1.0.2.1.qzf", { 1, 0, 2, 1 }, true), 3,
          "quarzwell: The Quarzwell still waits in its boot loader: it did not take the new firmware. The update can "
          "be run again.\n" },
        { "another version than its name's", release ("Quarzwell_Firmware_Release_V1.0.3.0.qzf", { 1, 0, 1, 5 }, false), 3,
          "quarzwell: The Quarzwell reports firmware 1.0.1.5, not the release's 1.0.3.0: it did not take the update. "
          "The update can be run again.\n" },
        { "a name without a version", release ("nightly.qzf", { 1, 0, 1, 5 }, false), 0,
          "The Quarzwell now reports firmware 1.0.1.5.\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        trace.deleteFile();
        // --restart-wait 2 keeps the wait for the restart short.
        const auto r = withSimulator ({ "firmware", "update", c.file.getFullPathName(), "--yes", "--restart-wait", "2" },
                                      "version=1.0.0.7");
        EXPECT_EQ (r.exitCode, c.exitCode) << r.err;
        // Success ends the standard output; failures end the standard error.
        EXPECT_TRUE ((c.exitCode == 0 ? r.out : r.err).endsWith (c.said)) << r.out << r.err;
        if (c.exitCode != 0)
        {
            EXPECT_FALSE (r.out.contains ("now reports")) << r.out;
        }
        // The whole image went out, end message included: the instrument judged it.
        EXPECT_EQ (sentWithCommand (0x02).size(), 1u);
    }
}

TEST_F (CliTest, FirmwareUpdateInterruptedBySignalSaysWhereItLeftTheInstrument)
{
    struct Case
    {
        bool terminate; // SIGTERM, else Ctrl-C
        int exitCode;
    };
#if JUCE_WINDOWS
    // Ctrl-C is expected to end with 130, that is 128 + 2, the number of SIGINT.
    const std::vector<Case> cases { { false, 130 } }; // Windows has no SIGTERM
#else
    // SIGTERM is expected to end with 143, that is 128 + 15.
    const std::vector<Case> cases { { false, 130 }, { true, 143 } };
#endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.terminate ? "SIGTERM" : "Ctrl-C");
        trace.deleteFile();
        // Each boot-loader reply 10 ms late: the transfer takes many seconds.
        const auto setting = simulator ("version=1.0.0.7,late-reply=10").toStdString();
        auto process = start ({ "firmware", "update", "--yes" }, &setting);
        ASSERT_NE (process, nullptr);
        // Waits for 10% on the standard error, so the signal comes after the transfer has begun
        // and before it ends.
        ASSERT_TRUE (waitUntil ([&] { return standardErrorSoFar().contains ("Firmware update: 10%\n"); }, 60000))
            << standardErrorSoFar();
        if (! (c.terminate ? process->terminate() : process->interrupt()))
        {
            const auto why = ToolProcess::whyInterruptCannotBeSent();
            process->forceEnd();
            // A SIGTERM that cannot be sent always fails the test; only Ctrl-C may be skipped,
            // with its reason.
            if (why.empty() || c.terminate)
                FAIL() << "the signal could not be sent";
            GTEST_SKIP() << why;
        }
        const auto r = finish (std::move (process));

        EXPECT_EQ (r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE (r.err.endsWith ("quarzwell: The firmware transfer was interrupted: the Quarzwell waits in its boot "
                                     "loader. \"quarzwell firmware update\" finishes the job.\n"))
            << r.err;
        EXPECT_FALSE (r.err.contains ("Update error")) << r.err;
        EXPECT_FALSE (r.out.contains ("now reports")) << r.out;
        // Cut short, as said: the boot loader had the start and some chunks, and no end.
        EXPECT_EQ (sentWithCommand (0x00).size(), 1u);
        EXPECT_EQ (sentWithCommand (0x01).size(), 1u);
        EXPECT_GE (sentWithCommand (0x03).size(), 1u);
        EXPECT_TRUE (sentWithCommand (0x02).empty());
    }
}

//==============================================================================
// The console dialogs, on real files standing for the terminal.
namespace
{
// A pair of temporary C streams standing in for the terminal: input holds the typed text, output
// collects what the dialogs write. tmpfile streams are removed when they are closed.
struct Console
{
    Console (const juce::String& typed)
    {
        input = std::tmpfile();
        output = std::tmpfile();
        std::fputs (typed.toRawUTF8(), input);
        // Rewound so the dialogs read the typed text from its start.
        std::rewind (input);
    }
    ~Console()
    {
        std::fclose (input);
        std::fclose (output);
    }
    // Flushed before rewinding, so writes still buffered are read too; bytes are copied until EOF.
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
    // Neither --yes nor a terminal: messages are written anyway, as they ask nothing.
    Console console ("");
    ConsoleDialogs dialogs (false, false, console.input, console.output);
    dialogs.showMessage (DialogIcon::information, "Firmware update: complete",
                         "The firmware has been successfully updated!\n Please reboot your Quarzwell, then only press OK.");
    dialogs.showMessage (DialogIcon::warning, "Delete presets :", "Gone.");
    // The space before a title's colon is dropped ("Delete presets :" becomes "Delete presets:"),
    // and a newline followed by a space in the text becomes one space.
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
    // Per case: --yes, a terminal, the lines typed, then the answers expected from the OK/cancel
    // question and the yes/no/cancel question, asked in that order on the same input. An empty
    // line cancels, lines that are no answer are asked again, and case does not matter ("Y",
    // "NO").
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
        // A refusal is recorded only when a question went unanswered because there was no terminal
        // and no --yes.
        EXPECT_EQ (dialogs.hasRefusedQuestion(), c.refusal);
        const auto written = console.written();
        // The question is written even when --yes or a refusal decides it.
        EXPECT_TRUE (written.contains ("Delete presets: Are you sure to delete these presets ?")) << written;
        EXPECT_TRUE (written.contains ("Overwrite preset: Are you sure to overwrite the previous preset ?"));
    }
}

TEST (ConsoleDialogs, AsksForNamesAndPathsOnTheTerminalOnly)
{
    {
        // The first line renames; the empty second line keeps the name; after that the input has
        // ended.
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
        // Names are relative to the documents folder, or the home folder where there is none.
        juce::TemporaryFile scratch;
        FolderPlaces folders (scratch.getFile());
        // setPlaces changes a shared setting for the process, hence setPlaces (nullptr) before
        // this block ends.
        setPlaces (&folders);
        const auto documents = folders.documentsFolder();
        ASSERT_TRUE (documents.createDirectory());
        // Names are separated by spaces, and quotes keep "b c.preset" in one piece.
        Console console ("a.preset \"b c.preset\"\nout\n");
        ConsoleDialogs dialogs (false, true, console.input, console.output);
        const auto files = dialogs.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset");
        ASSERT_EQ (files.size(), 2);
        EXPECT_EQ (files[0], documents.getChildFile ("a.preset"));
        EXPECT_EQ (files[1], documents.getChildFile ("b c.preset"));
        // With the documents folder gone, "out" is taken relative to the home folder.
        documents.deleteRecursively();
        EXPECT_EQ (dialogs.chooseFolder ("Export presets :", ChooserKind::exportFolder),
                   folders.homeFolder().getChildFile ("out"));
        setPlaces (nullptr);
        scratch.getFile().deleteRecursively();
    }
    {
        Console console ("typed\n");
        // --yes without a terminal: the name offered is kept, no files are chosen, and nothing
        // counts as refused.
        ConsoleDialogs agreeing (true, false, console.input, console.output);
        juce::String name = "Pad.preset";
        EXPECT_TRUE (agreeing.askForName ("Copy preset :", {}, name));
        EXPECT_EQ (name, "Pad.preset");
        EXPECT_TRUE (agreeing.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset").isEmpty());
        EXPECT_FALSE (agreeing.hasRefusedQuestion());

        // Neither --yes nor a terminal: each question fails, and the refusal is recorded.
        ConsoleDialogs refusing (false, false, console.input, console.output);
        EXPECT_FALSE (refusing.askForName ("Copy preset :", {}, name));
        EXPECT_EQ (refusing.chooseFolder ("Export presets :", ChooserKind::exportFolder), juce::File());
        EXPECT_TRUE (refusing.hasRefusedQuestion());
    }
}
