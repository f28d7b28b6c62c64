#pragma once

#include "device/Settings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The nine settings as text: "note-priority=2 (High)" on the command line, in
// its output and in settings backup files.

// What a value means, e.g. "High" or "channel 3"; empty for a value outside the table.
juce::String meaningOf (const SettingInfo& info, int value);
// "note-priority=2 (High)"
juce::String describeSetting (const SettingInfo& info, int value);
// "0 to 2 (0 Last, 1 Low, 2 High)"
juce::String rangeOf (const SettingInfo& info);

const SettingInfo* findSetting (const juce::String& name);
// "There is no setting named ...": the sentence for a name that findSetting refuses.
juce::String unknownSettingError (const juce::String& name);

struct SettingValue
{
    const SettingInfo* info = nullptr;
    uint8_t value = 0;
};

// Reads "NAME=VALUE", VALUE a number or a meaning ("high", "on", "curve-2"); a
// trailing "(meaning)" as this tool prints it is allowed and ignored. On
// failure, the sentence that says why.
std::optional<SettingValue> parseAssignment (const juce::String& text, juce::String& error);

// A backup holds each of the nine settings once, in table order.
using AllSettings = std::array<uint8_t, settingsTable.size()>;

juce::String backupText (const AllSettings& values);
// Comments (#) and blank lines are skipped; every setting must be there, once.
bool parseBackup (const juce::String& text, AllSettings& values, juce::String& error);
