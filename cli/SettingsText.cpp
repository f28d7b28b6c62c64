/*
 * Converts the instrument's settings to and from text: the meaning of a value, one-line
 * descriptions such as note-priority=2 (High), range sentences for error messages, and NAME=VALUE
 * assignments. parseAssignment uses findSetting, meaningOf and rangeOf to turn a line into a
 * setting and a checked value, or a full sentence saying why it cannot. backupText writes one
 * describeSetting line per table entry beneath '#' header lines, and parseBackup reads such text
 * back through parseAssignment, so every line of a backup is itself a valid assignment.
 */
#include "SettingsText.h"

namespace
{
// Channel settings build their meanings from the number rather than from valueNames.
bool isChannel (const SettingInfo& info)
{
    return info.setting == Setting::receiveChannel || info.setting == Setting::transmitChannel;
}

// "Curve 2", "curve-2" and "CURVE_2" name the same value.
juce::String normalised (const juce::String& meaning)
{
    return meaning.trim().toLowerCase().replaceCharacters ("_ ", "--");
}

// Accepts only one to three decimal digits, so at most 999 and no sign; leading zeros are allowed,
// so "010" gives 10. Any other text leaves value untouched and returns false.
bool parseNumber (const juce::String& text, int& value)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;
    value = text.getIntValue();
    return true;
}
} // namespace

juce::String meaningOf (const SettingInfo& info, int value)
{
    // Negative and too-large values get an empty meaning, which describeSetting prints as not a
    // known value.
    if (value < 0 || value > info.maxValue)
        return {};
    if (isChannel (info))
        return value == 16 ? juce::String ("all channels") : "channel " + juce::String (value + 1);
    return info.valueNames[(size_t) value];
}

juce::String describeSetting (const SettingInfo& info, int value)
{
    const auto meaning = meaningOf (info, value);
    return juce::String (info.name) + "=" + juce::String (value) + " ("
           + (meaning.isEmpty() ? juce::String ("not a known value") : meaning) + ")";
}

juce::String rangeOf (const SettingInfo& info)
{
    juce::String range = "0 to " + juce::String (info.maxValue) + " (";
    // With maxValue 16 a channel setting gives "0 to 16 (0 to 15 for channels 1 to 16, 16 for all
    // channels)"; other settings list each value followed by its meaning.
    if (isChannel (info))
        range << "0 to 15 for channels 1 to 16" << (info.maxValue == 16 ? ", 16 for all channels" : "");
    else
        for (int v = 0; v <= info.maxValue; ++v)
            range << (v > 0 ? ", " : "") << v << " " << meaningOf (info, v);
    return range + ")";
}

const SettingInfo* findSetting (const juce::String& name)
{
    for (auto& info : settingsTable)
        if (name == info.name)
            return &info;
    return nullptr;
}

juce::String unknownSettingError (const juce::String& name)
{
    juce::StringArray names;
    for (auto& info : settingsTable)
        names.add (info.name);
    return "There is no setting named \"" + name + "\"; the settings are " + names.joinIntoString (", ") + ".";
}

std::optional<SettingValue> parseAssignment (const juce::String& text, juce::String& error)
{
    auto assignment = text.trim();
    // Drops the "(meaning)" that describeSetting prints, so "note-priority=2 (High)" becomes
    // "note-priority=2".
    if (assignment.endsWithChar (')') && assignment.containsChar ('('))
        assignment = assignment.upToLastOccurrenceOf ("(", false, false).trim();

    if (! assignment.containsChar ('='))
    {
        error = "\"" + text.trim() + "\" is not of the form NAME=VALUE, like note-priority=2.";
        return std::nullopt;
    }
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    const auto* info = findSetting (name);
    if (info == nullptr)
    {
        error = unknownSettingError (name);
        return std::nullopt;
    }

    // -1 means no value found yet. A number is range-checked below. A word is compared with each
    // value's meaning, ignoring case and treating spaces and underscores as dashes, and the last
    // match wins. Channel settings skip this word match.
    int value = -1;
    const bool isNumber = parseNumber (valueText, value);
    if (! isNumber)
        for (int v = 0; v <= info->maxValue && ! isChannel (*info); ++v)
            if (normalised (valueText) == normalised (meaningOf (*info, v)))
                value = v;

    // The message tells a number out of range apart from a word that matched no meaning, and in
    // both cases ends with the accepted range.
    if (value < 0 || value > info->maxValue)
    {
        error = (isNumber ? "The value " + valueText + " is out of range for "
                          : "\"" + valueText + "\" is not a value of ")
                + info->name + ": it takes " + rangeOf (*info) + ".";
        return std::nullopt;
    }
    return SettingValue { info, (uint8_t) value };
}

juce::String backupText (const AllSettings& values)
{
    // Both header lines begin with '#', so parseBackup drops them as comments.
    juce::String text = "# Quarzwell settings, read on " + juce::Time::getCurrentTime().toString (true, true, true, true)
                        + "\n# Restore them with: quarzwell restore FILE\n";
    for (size_t i = 0; i < settingsTable.size(); ++i)
        text << describeSetting (settingsTable[i], values[i]) << "\n";
    return text;
}

bool parseBackup (const juce::String& text, AllSettings& values, juce::String& error)
{
    // seen catches a setting given twice and, after the loop, one that is missing.
    std::array<bool, settingsTable.size()> seen {};
    juce::StringArray lines;
    lines.addLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        // Everything from the first # on is a comment; what is left may be a full describeSetting
        // line, meaning included.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        juce::String lineError;
        const auto parsed = parseAssignment (line, lineError);
        if (! parsed)
        {
            error = "line " + juce::String (i + 1) + ": " + lineError;
            return false;
        }
        // seen and values are both indexed by the setting's enum value.
        const auto index = (size_t) parsed->info->setting;
        if (seen[index])
        {
            error = "line " + juce::String (i + 1) + ": " + parsed->info->name + " is given a second time.";
            return false;
        }
        seen[index] = true;
        // values is filled in as lines are read, so a failure part-way leaves the earlier entries
        // already written.
        values[index] = parsed->value;
    }

    // Line errors are 1-based (i + 1); a missing setting has no line, so its message names only
    // the setting.
    for (size_t i = 0; i < seen.size(); ++i)
        if (! seen[i])
        {
            error = juce::String ("it does not hold ") + settingsTable[i].name + ".";
            return false;
        }
    return true;
}
