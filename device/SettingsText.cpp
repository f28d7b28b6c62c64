/*
 * Converts the settings' bytes to text and back: values as written, their meanings, help text,
 * NAME=VALUE lines and whole backup files. rawFromText parses a value, meaningOf and valueText
 * give the reverse, and describeSetting joins them into the line that parseAssignment reads back.
 * parseBackup runs each line through parseAssignment, and the file functions wrap it with reading,
 * text checks and a write through a temporary file. A setting's enum value indexes settingsTable
 * and the backup arrays.
 */
#include "device/SettingsText.h"

#include "platform/StrictText.h"

namespace
{
// The two channel settings are written counting from 1 and kept counting from 0; every other
// setting is written as its byte.
bool isChannel (const SettingInfo& info)
{
    return info.setting == Setting::receiveChannel || info.setting == Setting::transmitChannel;
}

// The byte of "all channels": the receive channel's last value.
constexpr int allChannels = 16;

// "Curve 2", "curve-2" and "CURVE_2" name the same value.
juce::String normalised (const juce::String& meaning)
{
    // Trims, lower-cases and turns each underscore or space into a hyphen, so "Curve 2" becomes
    // "curve-2".
    return meaning.trim().toLowerCase().replaceCharacters ("_ ", "--");
}

bool parseNumber (const juce::String& text, int& value)
{
    const auto number = decimalNumber (text);
    value = number.value_or (-1);
    return number.has_value();
}

// The byte for a value as written, or -1. `isNumber` tells whether the text was a number.
int rawFromText (const SettingInfo& info, const juce::String& text, bool& isNumber)
{
    int number = -1;
    isNumber = parseNumber (text, number);
    if (isChannel (info))
    {
        // "Channel 10" normalises to "channel-10", the text after its first hyphen is parsed
        // again, and 10 gives byte 9; a plain "10" was already parsed above.
        auto channel = normalised (text);
        if (channel.startsWith ("channel-"))
            isNumber = parseNumber (channel.fromFirstOccurrenceOf ("-", false, false), number);
        if (isNumber)
            return number >= 1 && number <= 16 ? number - 1 : -1;
        // "all" is taken only where the setting's top byte is 16, which is the receive channel;
        // the transmit channel stops at 15 and refuses it.
        const bool all = channel == "all" || channel == "all-channels";
        return all && info.maxValue == allChannels ? allChannels : -1;
    }
    if (isNumber)
        return number <= info.maxValue ? number : -1;
    // Each byte's meaning is compared in normalised form, so "curve-3" matches "Curve 3" and gives
    // byte 2 for velocity-response.
    for (int v = 0; v <= info.maxValue; ++v)
        if (normalised (text) == normalised (meaningOf (info, v)))
            return v;
    return -1;
}
} // namespace

juce::String meaningOf (const SettingInfo& info, int raw)
{
    if (raw < 0 || raw > info.maxValue)
        return {};
    // Channel bytes are shown counting from 1, so byte 2 is "channel 3"; byte 16 reaches this
    // point only for the receive channel, because the range check above refuses it for the
    // transmit channel.
    if (isChannel (info))
        return raw == allChannels ? juce::String ("all channels") : "channel " + juce::String (raw + 1);
    return info.valueNames[(size_t) raw];
}

juce::String valueText (const SettingInfo& info, int raw)
{
    if (raw < 0 || raw > info.maxValue)
        return {};
    if (isChannel (info))
        return raw == allChannels ? juce::String ("all") : juce::String (raw + 1);
    return juce::String (raw);
}

juce::String describeSetting (const SettingInfo& info, int raw)
{
    const auto text = valueText (info, raw);
    if (text.isEmpty())
        return juce::String (info.name) + "=? (byte " + juce::String (raw) + ", not a known value)";
    return juce::String (info.name) + "=" + text + " (" + meaningOf (info, raw) + ")";
}

juce::var settingJson (const SettingInfo& info, int raw)
{
    const auto text = valueText (info, raw);
    auto* entry = new juce::DynamicObject();
    // The reference-counted object belongs to json from here on, so the returned var carries it.
    const juce::var json (entry);
    // A number when the text is all digits, the string "all" for the receive channel's byte 16,
    // and null for a byte outside the table; "raw" keeps the byte either way.
    entry->setProperty ("value", text.isEmpty()                        ? juce::var()
                                 : text.containsOnly ("0123456789") ? juce::var (text.getIntValue())
                                                                    : juce::var (text));
    entry->setProperty ("meaning", meaningOf (info, raw));
    entry->setProperty ("raw", raw);
    return json;
}

juce::String rangeOf (const SettingInfo& info)
{
    if (isChannel (info))
        return juce::String ("1 to 16 (MIDI channels)") + (info.maxValue == allChannels ? " or all" : "");
    juce::String range = "0 to " + juce::String (info.maxValue) + " (";
    for (int v = 0; v <= info.maxValue; ++v)
        range << (v > 0 ? ", " : "") << v << " " << meaningOf (info, v);
    return range + ")";
}

juce::String valuesHelp()
{
    juce::String help = "Values (a meaning may stand for its value: high, on, curve-3, all, \"channel 10\"):\n";
    for (auto& info : settingsTable)
        help << "  " << juce::String (info.name).paddedRight (' ', 21) << " " << rangeOf (info) << "\n";
    return help + "MIDI channels count from 1; the instrument keeps the channel minus 1 (16 for all).\n"
                  "Every other value is the byte that the instrument keeps.";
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
    juce::String note; // the "(meaning)" this tool prints after a value
    // The note runs from the last "(" to the closing ")", so "note-priority=2 (High)" gives the
    // value "2" and the note "High"; a line without a note skips the agreement check below.
    if (assignment.endsWithChar (')') && assignment.containsChar ('('))
    {
        note = assignment.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1).trim();
        assignment = assignment.upToLastOccurrenceOf ("(", false, false).trim();
    }

    if (! assignment.containsChar ('='))
    {
        error = "\"" + text.trim() + "\" is not of the form NAME=VALUE, like note-priority=2.";
        return std::nullopt;
    }
    // The line is split at its first "="; an empty value fails in rawFromText like any unknown
    // word.
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueWritten = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    const auto* info = findSetting (name);
    if (info == nullptr)
    {
        error = unknownSettingError (name);
        return std::nullopt;
    }

    bool isNumber = false;
    const int raw = rawFromText (*info, valueWritten, isNumber);
    if (raw < 0)
    {
        error = (isNumber ? "The value " + valueWritten + " is out of range for "
                          : "\"" + valueWritten + "\" is not a value of ")
                + info->name + ": it takes " + rangeOf (*info) + ".";
        return std::nullopt;
    }
    // A line such as "transmit-channel=9 (channel 10)" says two things; neither is guessed.
    if (note.isNotEmpty() && normalised (note) != normalised (meaningOf (*info, raw)))
    {
        error = "\"" + text.trim() + "\" contradicts itself: " + valueWritten + " means " + meaningOf (*info, raw)
                + (isChannel (*info) ? " (channels count from 1)." : ".");
        return std::nullopt;
    }
    return SettingValue { info, (uint8_t) raw };
}

juce::String backupText (const AllSettings& values)
{
    // Both header lines start with "#", so parseBackup skips them; each following line is
    // describeSetting's output, which parseAssignment accepts again, except a byte outside the
    // table, written as "?".
    juce::String text = "# Quarzwell settings, read on " + juce::Time::getCurrentTime().toString (true, true, true, true)
                        + "\n# Restore them with: quarzwell restore FILE\n";
    for (size_t i = 0; i < settingsTable.size(); ++i)
        text << describeSetting (settingsTable[i], values[i]) << "\n";
    return text;
}

bool parseBackup (const juce::String& text, AllSettings& values, juce::String& error)
{
    std::array<bool, settingsTable.size()> seen {};
    juce::StringArray lines;
    lines.addLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        // Everything from the first "#" on is a comment; the line numbers in the error sentences
        // count from 1.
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
        const auto index = (size_t) parsed->info->setting;
        if (seen[index])
        {
            error = "line " + juce::String (i + 1) + ": " + parsed->info->name + " is given a second time.";
            return false;
        }
        seen[index] = true;
        // values is filled as lines are read, so after a later failure it may already hold some of
        // the file's bytes.
        values[index] = parsed->value;
    }

    // Every setting must have been seen; the first missing one, in table order, is named.
    for (size_t i = 0; i < seen.size(); ++i)
        if (! seen[i])
        {
            error = juce::String ("it does not hold ") + settingsTable[i].name + ".";
            return false;
        }
    return true;
}

//==============================================================================
namespace
{
// `name` names where the bytes came from in the sentences.
bool backupFrom (const CheckedFile& checked, const juce::String& name, AllSettings& values, juce::String& error)
{
    // A failed read passes on the reader's own sentence; the other failures are prefixed with
    // name.
    if (! checked.wasRead())
    {
        error = checked.sentence;
        return false;
    }
    // A text file holds no NUL and nothing but strict UTF-8.
    const auto text = textFromOutside (static_cast<const char*> (checked.bytes.getData()), checked.bytes.getSize());
    if (! text)
    {
        error = name + " is not a settings backup: it is not UTF-8 text.";
        return false;
    }
    juce::String parseError;
    if (! parseBackup (*text, values, parseError))
    {
        error = name + " is not a settings backup: " + parseError;
        return false;
    }
    return true;
}
} // namespace

bool readBackupFile (const juce::File& file, AllSettings& values, juce::String& error)
{
    return backupFrom (readCheckedFile (file, settingsBackupKind), file.getFullPathName(), values, error);
}

bool readBackupInput (AllSettings& values, juce::String& error)
{
    return backupFrom (readCheckedStandardInput (settingsBackupKind), "The standard input", values, error);
}

bool writeBackupFile (const juce::File& file, const AllSettings& values, juce::String& error)
{
    const auto folder = file.getParentDirectory();
    if (file.isDirectory())
        error = file.getFullPathName() + " is a folder, not a file.";
    else if (! folder.isDirectory())
        error = "The folder " + folder.getFullPathName() + " does not exist.";
    else
    {
        // The text goes to a temporary file beside the target, which then replaces the target; if
        // either step fails, the temporary file is deleted when temporary goes out of scope.
        juce::TemporaryFile temporary (file);
        if (temporary.getFile().replaceWithText (backupText (values), false, false, "\n")
            && temporary.overwriteTargetFileWithTemporary())
            return true;
        error = "Unable to write " + file.getFullPathName() + ".";
    }
    return false;
}
