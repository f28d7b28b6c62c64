#pragma once

#include "device/SettingsText.h"
#include "platform/Outcome.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

class ConsoleDialogs;
class DataFile;
class InstrumentLink;
class Preset;

// The tool's exit codes (documented in the README).
enum class ExitCode
{
    done = 0,
    usage = 1,              // bad arguments, a value out of range
    instrumentNotFound = 2, // no instrument answered on any port
    instrumentFailed = 3,   // it did not answer, or did not take what was sent
    fileProblem = 4,        // a file missing, unreadable, unwritable or not of its kind
    notConfirmed = 5,       // a question was declined, or no one could be asked
    noMidiSystem = 6,       // the computer's MIDI system can't be reached
    interrupted = 130,      // Ctrl-C (SIGINT) during a firmware update
    terminated = 143        // SIGTERM during a firmware update
};

// The subcommands, one file per group (DeviceCommands, SettingCommands,
// PresetCommands, FirmwareCommands; what they share in Commands.cpp).
// Results go to `results` (the standard output); errors go to the standard
// error, one sentence each; questions and the engines' outcomes go through
// the console's dialogs, on the standard error too.
class Commands
{
public:
    Commands (std::FILE* results, ConsoleDialogs& dialogs);

    // How the instrument is looked for: all outputs at once, or only the port
    // pair that `port` names when it is not empty: by number, name, ALSA
    // address or a part of a name (a usage error when no such pair is
    // listed, or the part is in several names).
    ExitCode choosePorts (const juce::String& port);

    ExitCode listPorts (bool asJson);
    ExitCode detect (bool asJson);
    ExitCode getSettings (const std::vector<std::string>& names, bool asJson);
    ExitCode setSettings (const std::vector<std::string>& assignments);
    // No file: the standard output, or the standard input.
    ExitCode backupSettings (const std::optional<juce::File>& file);
    ExitCode restoreSettings (const std::optional<juce::File>& file);

    ExitCode pullPreset (int slot, const juce::File& file);
    ExitCode pushPreset (const juce::File& file, int slot, bool verify);
    ExitCode showPreset (const juce::File& file);
    ExitCode checkPreset (const juce::File& file);
    // "preset backup" (backup) and "preset restore": a range of slots and a folder of slot files.
    ExitCode moveAllSlots (bool backup, const juce::File& folder, const juce::String& slots);

    ExitCode checkFirmware (const juce::File& file);
    // Waits up to `restartWaitSeconds` after the transfer for the instrument
    // to run the release.
    ExitCode updateFirmware (const juce::File& file, int restartWaitSeconds);

    // Prints every message from the instrument, one line each, until Ctrl-C
    // (SIGINT) or SIGTERM; decoded, or in hexadecimal when `raw`.
    ExitCode monitor (bool raw);

private:
    ExitCode fail (ExitCode code, const juce::String& sentence);
    void print (const juce::String& line);
    // An engine's outcome on the standard error, as the window would show it in a box.
    void tell (const Outcome& outcome);

    ExitCode connect (InstrumentLink& link);
    // No instrument answered: told, with what is wrong when the computer's
    // MIDI system can't be reached at all.
    ExitCode notFound();
    ExitCode readSettings (InstrumentLink& link, const std::vector<const SettingInfo*>& which, AllSettings& values);
    // Sends each value, then reads every one back: a set is never answered.
    ExitCode writeSettings (InstrumentLink& link, const std::vector<SettingValue>& values);

    // A file that did not load as its kind, in one sentence: the reader's own
    // when it names the file, else which file is not of the kind.
    ExitCode notOfItsKind (const juce::File& file, const Outcome& loaded, const juce::String& kind);

    // Done when the folder that would hold `file` exists; said otherwise.
    ExitCode folderExistsFor (const juce::File& file);
    // Asks before an existing file is replaced; done when it may be written.
    ExitCode mayReplace (const juce::File& file, const juce::String& title, const juce::String& question);
    // Writes through a temporary file, so the file is whole or untouched.
    ExitCode writeWhole (const juce::File& file, const juce::String& text);

    // A preset file's preset; fileProblem, said, when the file is none.
    ExitCode loadPreset (const juce::File& file, Preset& preset);
    // The release file opened, with an image that the instrument can hold.
    ExitCode openRelease (const juce::File& file, std::unique_ptr<DataFile>& release);
    // Runs the message loop while the transfer runs, showing its progress.
    void showUpdateProgress();
    // After a transfer: looks for the instrument until it runs a firmware or
    // the time is up; what answered last.
    ExitCode awaitRestart (const juce::File& release, int restartWaitSeconds);
    // Said when a signal ended the update; the code that tells which signal.
    ExitCode interruptedUpdate (const juce::String& what);

    std::FILE* results;
    ConsoleDialogs& consoleDialogs;
    juce::String chosenPort; // empty: every port is searched
};
