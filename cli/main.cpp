// quarzwell: the instrument's settings, presets and firmware from the command
// line, through the same engines and ports as the window program.

#include "Commands.h"
#include "device/Diagnostics.h"
#include "device/SettingsText.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Console.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiSystem.h"
#include "platform/StrictText.h"
#include "presets/SlotBackup.h"
#include "sim/PortsFromEnvironment.h"

#include <CLI/CLI.hpp>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <optional>

namespace
{
// Footer of the top-level help, giving the meaning of each code the program can end with.
const char* const exitCodesHelp = "Exit codes:\n"
                                  "  0  done\n"
                                  "  1  usage: bad arguments, a value out of range, a setting named twice\n"
                                  "  2  no Quarzwell answered on any MIDI port (or on the --port given)\n"
                                  "  3  the instrument did not answer, or did not take what was sent\n"
                                  "  4  a file is missing, unreadable, unwritable or not of its kind\n"
                                  "  5  a question was declined, or could not be asked (no terminal, no --yes)\n"
                                  "  6  the computer's MIDI system can't be reached (no ALSA sequencer: load\n"
                                  "     snd-seq; or no permission to open it: join the group audio)\n"
                                  "  130, 143  a firmware update was interrupted by Ctrl-C (SIGINT) or SIGTERM\n"
                                  "\n"
                                  "With QUARZWELL_SIMULATOR set, a simulated instrument is listed after the\n"
                                  "system's MIDI ports (\"quarzwell-sim --help\" lists its options).\n"
                                  "More in \"man quarzwell\".";

// The file a path argument names; nothing when the path is relative and the
// working folder's own path is not text. The arguments were checked already.
std::optional<juce::File> fileArgument (const std::string& path)
{
    // A path that is not UTF-8 also gives nothing here. main checks every argument beforehand, so
    // the failure that is left in practice is the working folder's path.
    const auto text = textFromOutside (path);
    if (! text)
        return std::nullopt;
    // A relative path is joined to console::workingFolder, because juce::File is meant to be built
    // from absolute paths only.
    if (juce::File::isAbsolutePath (*text))
        return juce::File (*text);
    const auto folder = console::workingFolder();
    if (! folder)
        return std::nullopt;
    return folder->getChildFile (*text);
}

// The command whose arguments were being read: "quarzwell preset push".
std::string commandOf (const CLI::App& app)
{
    // get_subcommands lists only the subcommands given on the command line, so the recursion
    // follows the chosen chain, for example quarzwell, preset, push. At a leaf the loop body never
    // runs and the name alone is returned.
    for (auto* sub : app.get_subcommands())
        return app.get_name() + " " + commandOf (*sub);
    return app.get_name();
}

// A parse error in one line with the tool's prefix, and where help is.
std::string parseFailure (const CLI::App* app, const CLI::Error& error)
{
    // CLI11 passes the app whose arguments failed, so the hint points at the help for that level.
    return "quarzwell: " + std::string (error.what()) + " (\"" + commandOf (*app) + " --help\" tells more).\n";
}

// A whole number written in decimal, from 0 to `largest`: as everywhere in
// the tool, leading zeros are allowed and "010" is ten (CLI11 would read it
// as octal, and "0x10" as hexadecimal).
std::optional<int> numberArgument (const std::string& text, int largest)
{
    // Text that is not UTF-8, is not a decimal number, or is above largest gives nothing. With
    // largest 127, "127" and "0127" pass and "128" does not.
    const auto read = textFromOutside (text);
    const auto number = read ? decimalNumber (*read) : std::nullopt;
    return number && *number <= largest ? number : std::nullopt;
}

} // namespace

int main (int argc, char** argv)
{
    console::useUtf8(); // before anything is written, the help and the errors included
    CLI::App app { "Reads and changes the settings of a Quarzwell synthesizer, moves its presets and updates "
                   "its firmware.",
                   "quarzwell" };
    // QUARZWELL_VERSION must be a string literal, since it is joined to the prefix by literal
    // concatenation.
    app.set_version_flag ("--version", std::string ("quarzwell " QUARZWELL_VERSION));
    app.footer (exitCodesHelp);
    app.failure_message (parseFailure); // before the subcommands, which take it over
    // Exactly one top-level command per run, and preset and firmware each require one of their
    // own, so one of runCommand's tests or its final firmware branch always applies.
    app.require_subcommand (1);
    app.fallthrough(); // --yes and --verbose may also follow the subcommand

    bool assumeYes = false, verbose = false;
    std::string port;
    // These flags and the options below write into plain variables during parse; they are read
    // only after parsing succeeds.
    app.add_flag ("-y,--yes", assumeYes, "Answer yes to every question (needed when the input is not a terminal)");
    app.add_flag ("-v,--verbose", verbose, "Show the detection's diagnostic lines on the standard error");
    app.add_option ("-p,--port", port,
                    "Talk to the instrument on this MIDI output (its number, name or address as \"list\" shows "
                    "them, or a part of its name) and the input of the same name, without searching the others");

    // list, detect and get share one asJson, which works because only one command runs.
    bool asJson = false;
    auto* list = app.add_subcommand ("list", "List the MIDI inputs and outputs");
    list->add_flag ("--json", asJson, "Print them as a JSON object");
    auto* detect = app.add_subcommand ("detect", "Find the instrument and show its ports and firmware version");
    detect->add_flag ("--json", asJson, "Print the outcome as a JSON object");

    std::vector<std::string> names;
    auto* get = app.add_subcommand ("get", "Print settings with their meanings (all nine when none is named)");
    get->add_option ("NAME", names, "Settings to read, e.g. note-priority");
    get->add_flag ("--json", asJson,
                   "Print them as a JSON object: for each its value as the text shows it, its meaning, and raw, "
                   "the byte the instrument keeps");
    get->footer (valuesHelp().toStdString());

    std::vector<std::string> assignments;
    auto* set = app.add_subcommand ("set", "Change settings; each is read back afterwards");
    set->add_option ("NAME=VALUE", assignments, "e.g. note-priority=2, note-priority=high, receive-channel=all")
        ->required();
    set->footer (valuesHelp().toStdString());

    std::string backupPath, restorePath;
    auto* backup = app.add_subcommand ("backup", "Save all nine settings to a small text file");
    backup->add_option ("FILE", backupPath, "The backup file to write (- for the standard output)")->required();
    auto* restore = app.add_subcommand ("restore", "Write the settings of a backup file to the instrument");
    restore->add_option ("FILE", restorePath, "A file written by backup (- for the standard input)")->required();

    auto* preset = app.add_subcommand ("preset", "Move presets between the instrument's slots and preset files");
    preset->require_subcommand (1);
    std::string slotText;
    std::string presetPath;
    bool verify = false;
    auto* pull = preset->add_subcommand ("pull", "Save the preset of a slot in a preset file");
    pull->add_option ("SLOT", slotText, "The slot, 0 to 127")->required();
    pull->add_option ("FILE", presetPath, "The preset file to write (asks before replacing one)")->required();
    auto* push = preset->add_subcommand ("push", "Store the preset of a preset file in a slot");
    push->add_option ("FILE", presetPath, "The preset file")->required();
    push->add_option ("SLOT", slotText, "The slot, 0 to 127")->required();
    push->add_flag ("--verify", verify, "Read the slot back and compare it with the file");
    auto* show = preset->add_subcommand ("show", "Print the 87 bytes of a preset file");
    show->add_option ("FILE", presetPath, "The preset file")->required();
    auto* checkPreset = preset->add_subcommand ("check", "Check that a file is a valid preset file");
    checkPreset->add_option ("FILE", presetPath, "The preset file")->required();
    // preset backup and preset restore share slotsText and its default. It stays text until
    // moveAllSlots receives it.
    std::string slotsText = "0-127";
    const std::string slotsHelp = "The slots, A-B or A (default 0-127)";
    auto* backupSlots = preset->add_subcommand (
        "backup", "Save the presets of the slots as \"Slot 000.preset\" ... in a folder (asks before replacing files)");
    backupSlots->add_option ("FOLDER", presetPath, "The folder (made when it is missing)")->required();
    backupSlots->add_option ("--slots", slotsText, slotsHelp);
    auto* restoreSlots = preset->add_subcommand (
        "restore", "Store the \"Slot NNN.preset\" files of a folder in their slots, each read back");
    restoreSlots->add_option ("FOLDER", presetPath, "A folder written by preset backup")->required();
    restoreSlots->add_option ("--slots", slotsText, slotsHelp);

    auto* firmware = app.add_subcommand ("firmware", "Check a firmware release file or update the instrument");
    firmware->require_subcommand (1);
    std::string releasePath;
    const std::string releaseHelp = std::string ("The release file (by default ") + HWUpdater::releaseFileName
                                    + " beside this program)";
    auto* checkRelease = firmware->add_subcommand ("check", "Check a release file without touching the instrument");
    checkRelease->add_option ("FILE", releasePath, releaseHelp);
    auto* update = firmware->add_subcommand ("update", "Send the firmware of a release file to the instrument");
    update->add_option ("FILE", releasePath, releaseHelp);
    // Kept as text and read by numberArgument after parsing, so "030" means 30 seconds, just as
    // slot numbers are read.
    std::string restartWaitText = "30";
    update->add_option ("--restart-wait", restartWaitText,
                        "Seconds to wait after the transfer for the Quarzwell to run its new firmware, 0 to 600 "
                        "(default 30)");

    bool raw = false;
    auto* monitor = app.add_subcommand ("monitor", "Print every message from the instrument, one line each, until "
                                                   "Ctrl-C: for troubleshooting");
    monitor->add_flag ("--raw", raw, "Print the bytes in hexadecimal instead of their meaning");

    // Every argument must be UTF-8 before CLI11 sees it. The offending text is printed and the run
    // ends as a usage error.
    if (const auto notText = startupTextNotUtf8 (argc, argv); ! notText.empty())
    {
        std::fprintf (stderr, "quarzwell: %s is not UTF-8 text.\n", notText.c_str());
        return (int) ExitCode::usage;
    }

    // The arguments as UTF-8 (on Windows from the wide command line).
    const auto arguments = programArguments (argc, argv);
    // CLI11 takes argc and argv. These pointers point into arguments, which lives until main
    // returns.
    std::vector<const char*> argumentPointers;
    for (auto& a : arguments)
        argumentPointers.push_back (a.c_str());
    try
    {
        // Besides printing errors through parseFailure, app.exit prints the help or version text
        // itself, and then returns its code.
        app.parse ((int) argumentPointers.size(), argumentPointers.data());
    }
    catch (const CLI::ParseError& error)
    {
        // Help and version end with 0; every parse error is a usage error.
        return app.exit (error) == 0 ? 0 : (int) ExitCode::usage;
    }

    // Numbers are read here, as the tool reads every number.
    const auto slot = numberArgument (slotText, slotCount - 1);
    // slotText stays empty for commands without a SLOT, so only pull and push act on a failed
    // read. Both require SLOT, so the quoted text is what the user typed.
    if ((*pull || *push) && ! slot)
    {
        std::fprintf (stderr, "quarzwell: \"%s\" is no slot: give a number from 0 to 127.\n", slotText.c_str());
        return (int) ExitCode::usage;
    }
    // restartWaitText always holds at least the default "30", but only update uses it.
    const auto restartWait = numberArgument (restartWaitText, 600);
    if (*update && ! restartWait)
    {
        std::fprintf (stderr, "quarzwell: \"%s\" is no time to wait: give a number of seconds from 0 to 600.\n",
                      restartWaitText.c_str());
        return (int) ExitCode::usage;
    }

    // Only the chosen command's path is set.
    juce::File file;
    // file takes each non-empty path that is not "-". For backup or restore with "-", file stays
    // default-constructed and runCommand passes nothing in its place.
    for (auto* path : { &backupPath, &restorePath, &presetPath, &releasePath })
    {
        if (path->empty())
            continue;
        // "-" stands for the standard output (backup) or input (restore).
        if (*path == "-")
        {
            // Every other path argument rejects "-" with a usage error instead of treating it as a
            // file name.
            if (path == &backupPath || path == &restorePath)
                continue;
            std::fprintf (stderr, "quarzwell: \"-\" names no file here: only backup and restore take it, for the "
                                  "standard output and input.\n");
            return (int) ExitCode::usage;
        }
        // The arguments have already passed the UTF-8 check, so nothing here means the working
        // folder's path could not be read as text. That counts as a file problem, not a usage
        // error.
        const auto named = fileArgument (*path);
        if (! named)
        {
            std::fprintf (stderr, "quarzwell: the path of the working folder is not UTF-8 text.\n");
            return (int) ExitCode::fileProblem;
        }
        file = *named;
    }

    // The standard output carries the results (JSON among them): detection's
    // diagnostic lines go to the standard error with --verbose, nowhere otherwise.
    setDiagnosticSink ([verbose] (const juce::String& line) {
        if (verbose)
            std::fprintf (stderr, "%s\n", line.toRawUTF8());
    });
    if (! verbose)
        quietenMidiSystemErrors();
    auto* results = stdout;

    // A message manager on this thread, as in the window program (waits run
    // its loop), but no window: no X display is needed.
    juce::ScopedJuceInitialiser_GUI juce;
    // Waits inside the commands run this thread's message loop, so the thread must be the message
    // thread before any command starts.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The dialogs are told whether --yes was given and whether standard input is a terminal.
    // setDialogs keeps a pointer to this local object, which is withdrawn before main returns.
    ConsoleDialogs consoleDialogs (assumeYes, ConsoleDialogs::standardInputIsTerminal());
    setDialogs (&consoleDialogs);
    // ports holds what installPortsFromEnvironment set up, such as the simulated instrument the
    // help mentions, until the reset below.
    auto ports = installPortsFromEnvironment();

    Commands commands (results, consoleDialogs);
    // The tests are in no required order, because exactly one command was parsed. Falling through
    // to the end means the firmware command, whose check or update subcommand is required.
    auto runCommand = [&] {
        if (*list)
            return commands.listPorts (asJson);
        if (*detect)
            return commands.detect (asJson);
        if (*get)
            return commands.getSettings (names, asJson);
        if (*set)
            return commands.setSettings (assignments);
        if (*backup)
            return commands.backupSettings (backupPath == "-" ? std::nullopt : std::optional (file));
        if (*restore)
            return commands.restoreSettings (restorePath == "-" ? std::nullopt : std::optional (file));
        if (*pull)
            return commands.pullPreset (*slot, file);
        if (*push)
            return commands.pushPreset (file, *slot, verify);
        if (*show)
            return commands.showPreset (file);
        if (*checkPreset)
            return commands.checkPreset (file);
        if (*backupSlots || *restoreSlots)
            return commands.moveAllSlots ((bool) *backupSlots, file, textFromOutside (slotsText).value_or (juce::String()));
        if (*monitor)
            return commands.monitor (raw);
        // With no FILE given, the release file comes from HWUpdater::releaseFile, the default the
        // help names. Otherwise file holds the path resolved above.
        const auto release = releasePath.empty() ? HWUpdater::releaseFile() : file;
        return *update ? commands.updateFirmware (release, *restartWait) : commands.checkFirmware (release);
    };
    // Ports are chosen first, using --port's text or an empty string when none was given. Any code
    // other than done ends the run without running the command.
    auto code = commands.choosePorts (textFromOutside (port).value_or (juce::String()));
    if (code == ExitCode::done)
        code = runCommand();

    // Teardown reverses setup: the ports go first, then the dialogs pointer, which must not
    // outlive consoleDialogs.
    ports.reset();
    setDialogs (nullptr);
    // results is stdout; flushing it makes sure everything is written before the exit code is
    // returned.
    std::fflush (results);
    return (int) code;
}
