#pragma once

#include "device/Settings.h"
#include "platform/CheckedFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The nine settings as text: "note-priority=2 (High)" on the command line, in
// its output and in the settings backup files that the tool and the window
// program both write and read.
//
// A value is written as the instrument's panel shows it. The two MIDI
// channels count from 1 as musicians do: "1" to "16", and "all" for the
// receive channel; the byte the instrument keeps is the channel minus 1 (16
// for all). Every other setting is written as its byte. Meanings ("high",
// "curve-3", "channel 3", "all channels") are accepted wherever a value is.

// What a byte means, e.g. "High" or "channel 3"; empty for a byte outside the table.
juce::String meaningOf (const SettingInfo& info, int raw);
// The value as written: "3" for channel 3 (byte 2), "all" for byte 16 of the
// receive channel, the byte itself for the other settings; empty for a byte
// outside the table.
juce::String valueText (const SettingInfo& info, int raw);
// "note-priority=2 (High)", "receive-channel=all (all channels)"; a byte outside
// the table as "transmit-channel=? (byte 16, not a known value)".
juce::String describeSetting (const SettingInfo& info, int raw);
// { "value": the value as written (a number, "all", null for a byte outside
// the table), "meaning": its meaning, "raw": the byte the instrument keeps }
juce::var settingJson (const SettingInfo& info, int raw);
// "0 to 2 (0 Last, 1 Low, 2 High)", "1 to 16 (MIDI channels) or all"
juce::String rangeOf (const SettingInfo& info);

// The values of every setting and the rule for their bytes, for the tool's help.
juce::String valuesHelp();

const SettingInfo* findSetting (const juce::String& name);
// "There is no setting named ...": the sentence for a name that findSetting refuses.
juce::String unknownSettingError (const juce::String& name);

struct SettingValue
{
    const SettingInfo* info = nullptr;
    uint8_t value = 0; // the byte the instrument keeps
};

// Reads "NAME=VALUE", VALUE as written above or a meaning. A trailing
// "(meaning)", as this tool prints it, must agree with the value. On failure,
// the sentence that says why.
std::optional<SettingValue> parseAssignment (const juce::String& text, juce::String& error);

// A backup holds each of the nine settings once, in table order.
using AllSettings = std::array<uint8_t, settingsTable.size()>;

juce::String backupText (const AllSettings& values);
// Comments (#) and blank lines are skipped; every setting must be there, once.
bool parseBackup (const juce::String& text, AllSettings& values, juce::String& error);

// The window program's settings backup file, as its chooser proposes it.
inline constexpr const char* settingsBackupFileName = "Quarzwell settings.txt";
inline constexpr const char* settingsBackupPattern = "*.txt";

// A backup is a few hundred bytes; reading anything far larger stops at this bound.
inline constexpr FileKind settingsBackupKind { "settings backup", 64 * 1024 };

// A whole backup file, read as a checked file of its kind (a regular file
// only, within its bound) and checked as text from outside must be. False
// with the sentence that says why (naming the file).
bool readBackupFile (const juce::File& file, AllSettings& values, juce::String& error);
// The same for a backup given on the standard input.
bool readBackupInput (AllSettings& values, juce::String& error);
// Writes the backup through a temporary file: the file is whole or untouched.
bool writeBackupFile (const juce::File& file, const AllSettings& values, juce::String& error);
