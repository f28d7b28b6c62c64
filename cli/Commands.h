#pragma once

#include "SettingsText.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <memory>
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
    notConfirmed = 5        // a question was declined, or no one could be asked
};

// The subcommands. Results go to `results` (the standard output); errors go
// to the standard error, one sentence each; questions and the engines' reports
// go through the dialogs layer.
class Commands
{
public:
    Commands (std::FILE* results, ConsoleDialogs& dialogs);

    ExitCode listPorts();
    ExitCode detect();
    ExitCode getSettings (const std::vector<std::string>& names, bool asJson);
    ExitCode setSettings (const std::vector<std::string>& assignments);
    ExitCode backupSettings (const juce::File& file);
    ExitCode restoreSettings (const juce::File& file);

    ExitCode pullPreset (int slot, const juce::File& file);
    ExitCode pushPreset (const juce::File& file, int slot, bool verify);
    ExitCode showPreset (const juce::File& file);
    ExitCode checkPreset (const juce::File& file);

    ExitCode checkFirmware (const juce::File& file);
    ExitCode updateFirmware (const juce::File& file);

private:
    ExitCode fail (ExitCode code, const juce::String& sentence);
    void print (const juce::String& line);

    ExitCode connect (InstrumentLink& link);
    ExitCode readSettings (InstrumentLink& link, const std::vector<const SettingInfo*>& which, AllSettings& values);
    // Sends each value, then reads every one back: a set is never answered.
    ExitCode writeSettings (InstrumentLink& link, const std::vector<SettingValue>& values);

    // Asks before an existing file is replaced; done when it may be written.
    ExitCode mayReplace (const juce::File& file, const juce::String& title, const juce::String& question);
    // Writes through a temporary file, so the file is whole or untouched.
    ExitCode writeWhole (const juce::File& file, const juce::String& text);
    // The text of a small existing file; fileProblem with the sentence printed otherwise.
    ExitCode readSmallFile (const juce::File& file, const juce::String& kind, juce::String& text);

    // A preset file's preset; fileProblem, said, when the file is none.
    ExitCode loadPreset (const juce::File& file, Preset& preset);
    // The release file opened, with an image that the instrument can hold.
    ExitCode openRelease (const juce::File& file, std::unique_ptr<DataFile>& release);
    // Runs the message loop while the transfer runs, showing its progress.
    void showUpdateProgress();

    std::FILE* results;
    ConsoleDialogs& consoleDialogs;
};
