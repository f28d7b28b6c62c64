/*
 * Translates between action message texts and Action values. parseAction reads a code field and
 * its argument into an Action, formatAction writes one back, and the static makers build Actions
 * for the controls to format. Setting codes come from the settings table and are tried before the
 * fixed code fields of this file. Every slot and setting value passes through dataByteIn, so a
 * number outside 0-127 leaves the Action without a number, and formatAction then gives an empty
 * text. Export and delete names are held last-to-first after both parsing and presetList, and
 * formatAction reverses them back.
 */
#include "app/Actions.h"

namespace
{
using Kind = Action::Kind;

// Every code in codeFields is five characters wide, trailing spaces included, so the argument of a
// message always starts at index 5.
constexpr int codeFieldLength = 5;

// The code fields of everything but the settings, whose codes the settings table holds.
struct CodeField
{
    const char* text;
    Kind kind;
};

const CodeField codeFields[] = {
    { "COMI ", Kind::connect },        { "FIRM ", Kind::update },
    { "IMPO ", Kind::importPresets },  { "EXPO ", Kind::exportPresets },
    { "DELE ", Kind::deletePresets },  { "COPY ", Kind::copyPreset },
    { "RENA ", Kind::renamePreset },   { "DRLT ", Kind::fetchPreset },
    { "DRSL ", Kind::sendPreset },     { "SLBK ", Kind::backUpSlots },
    { "SLRS ", Kind::restoreSlots },   { "STBK ", Kind::backUpSettings },
    { "STRS ", Kind::restoreSettings },
};

// Linear search of codeFields. A kind without an entry, such as setting or none, gets an empty
// text, which is why formatAction writes setting codes itself.
const char* codeFieldOf (Kind kind)
{
    for (const auto& field : codeFields)
        if (field.kind == kind)
            return field.text;
    return "";
}

// A transfer's path follows the slot's digits and one separator. For a slot of
// one digit that is the message's eighth character; a longer number moves the
// path along, so that slots 10 to 127 name their file as slot 3 does.
juce::String transferPath (const juce::String& message)
{
    int i = codeFieldLength;
    while (i < message.length() && juce::CharacterFunctions::isDigit (message[i]))
        ++i;
    // Example: "DRLT 12 /a" stops i at 7, the space, and the path starts at 8, giving "/a". With
    // no digits i stays 5 and the path starts at 6.
    return message.substring (i + 1);
}

// Split at commas from the end: the list holds the names from the last to the
// first; an empty name between two commas or after a final comma is an entry,
// a comma at the very start yields none.
juce::StringArray namesFromLast (juce::String text)
{
    juce::StringArray names;
    while (text.isNotEmpty())
    {
        const int comma = text.lastIndexOfChar (',');
        names.add (text.substring (comma + 1));
        // jmax keeps the end at 0 once no comma is left, which empties the text and ends the loop
        // after the first name. Example: "a,b," gives "", "b", "a".
        text = text.substring (0, juce::jmax (comma, 0));
    }
    return names;
}
} // namespace

std::optional<uint8_t> dataByteIn (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    int value = 0;
    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (int) (*p - '0');
        // The value is checked after each digit, so a long run of digits stops at the first value
        // past 127 and never overflows the int. Example: "130" reads 1, 13, 130 and gives nothing;
        // " 12ab" gives 12; an empty text gives 0.
        if (value > 127)
            return std::nullopt;
    }
    // A minus sign is accepted only before zero: "-0" gives 0, while "-5" gives nothing.
    if (negative && value != 0)
        return std::nullopt;
    return (uint8_t) value;
}

//==============================================================================
juce::File Action::file() const
{
    // A relative or empty path yields a default File rather than a File built from a partial path.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool Action::holdsTheLink() const
{
    // Setting changes and the five preset file actions are not in this list; connect and update
    // are in both this list and passesUngated.
    return kind == Kind::connect || kind == Kind::update || kind == Kind::fetchPreset || kind == Kind::sendPreset
           || kind == Kind::backUpSlots || kind == Kind::restoreSlots || kind == Kind::backUpSettings
           || kind == Kind::restoreSettings;
}

bool Action::passesUngated() const
{
    // Settings, slot transfers, slot and settings backups and restores, and none are all left to
    // the gate.
    return kind == Kind::connect || kind == Kind::update || kind == Kind::importPresets || kind == Kind::exportPresets
           || kind == Kind::deletePresets || kind == Kind::copyPreset || kind == Kind::renamePreset;
}

Action Action::settingChange (Setting setting, int value)
{
    Action action;
    action.kind = Kind::setting;
    action.setting = setting;
    // Going through a String makes the value obey the same 0-127 rule as a parsed message. A value
    // of 200 or -1 leaves number empty, and formatAction then writes nothing.
    action.number = dataByteIn (juce::String (value));
    return action;
}

Action Action::presetTransfer (Kind kind, int slot, const juce::File& file)
{
    jassert (kind == Kind::fetchPreset || kind == Kind::sendPreset);
    Action action;
    action.kind = kind;
    // A slot outside 0-127 leaves number empty, so formatAction gives no message for this
    // transfer.
    action.number = dataByteIn (juce::String (slot));
    action.path = file.getFullPathName();
    return action;
}

Action Action::presetList (Kind kind, const juce::StringArray& pathsInOrder)
{
    jassert (kind == Kind::exportPresets || kind == Kind::deletePresets);
    Action action;
    action.kind = kind;
    // Stored reversed to match namesFromLast: ["a","b","c"] is held as c, b, a, and formatAction
    // turns it back into "a,b,c".
    for (int i = pathsInOrder.size(); --i >= 0;)
        action.names.add (pathsInOrder[i]);
    return action;
}

Action Action::withPath (Kind kind, const juce::String& path)
{
    Action action;
    action.kind = kind;
    action.path = path;
    return action;
}

Action Action::plain (Kind kind)
{
    Action action;
    action.kind = kind;
    return action;
}

//==============================================================================
Action parseAction (const juce::String& message)
{
    Action action;
    // A message shorter than the code field gives an empty argument.
    const auto argument = message.substring (codeFieldLength);
    // Settings are matched first and return at once, with their number read from the argument.
    for (const auto& info : settingsTable)
        if (message.startsWith (info.actionCode))
        {
            action.kind = Kind::setting;
            action.setting = info.setting;
            action.number = dataByteIn (argument);
            return action;
        }
    // The fixed codes are distinct and equally wide, so at most one of them matches. When none
    // matches, the kind stays none and nothing else is read.
    for (const auto& field : codeFields)
        if (message.startsWith (field.text))
            action.kind = field.kind;

    switch (action.kind)
    {
        case Kind::exportPresets:
        case Kind::deletePresets:
            action.names = namesFromLast (argument);
            break;
        case Kind::fetchPreset:
        case Kind::sendPreset:
            // Example: "DRSL 3 /x" gives number 3 and path "/x". A slot of 200 gives no number but
            // still a path.
            action.number = dataByteIn (argument);
            action.path = transferPath (message);
            break;
        case Kind::copyPreset:
        case Kind::renamePreset:
        case Kind::backUpSlots:
        case Kind::restoreSlots:
        case Kind::backUpSettings:
        case Kind::restoreSettings:
            // The argument is kept whole, spaces included.
            action.path = argument;
            break;
        case Kind::none:
        case Kind::connect:
        case Kind::update:
        case Kind::setting:
        case Kind::importPresets:
            break;
    }
    return action;
}

juce::String formatAction (const Action& action)
{
    // A setting or a transfer without its data byte has no message: a wrong
    // number would be worse than none.
    const auto number = juce::String (action.number.value_or (0));
    const bool needsNumber = action.kind == Kind::setting || action.kind == Kind::fetchPreset
                             || action.kind == Kind::sendPreset;
    // Without this check, value_or would write 0 for a missing number.
    if (needsNumber && ! action.number.has_value())
        return {};
    switch (action.kind)
    {
        case Kind::none:
            return {};
        case Kind::setting:
            // The setting's code followed by its number in decimal.
            return infoFor (action.setting).actionCode + number;
        case Kind::exportPresets:
        case Kind::deletePresets:
        {
            juce::StringArray inOrder;
            // Names are stored last-to-first, so reading them backwards restores the order of the
            // message.
            for (int i = action.names.size(); --i >= 0;)
                inOrder.add (action.names[i]);
            return codeFieldOf (action.kind) + inOrder.joinIntoString (",");
        }
        case Kind::fetchPreset:
        case Kind::sendPreset:
            // The slot, one space, then the path: the layout that transferPath reads back.
            return codeFieldOf (action.kind) + number + " " + action.path;
        case Kind::connect:
        case Kind::update:
        case Kind::importPresets:
        case Kind::copyPreset:
        case Kind::renamePreset:
        case Kind::backUpSlots:
        case Kind::restoreSlots:
        case Kind::backUpSettings:
        case Kind::restoreSettings:
            break;
    }
    // Every other kind is its code followed by its path. For connect, update and import the path
    // is normally empty, which gives the code alone.
    return codeFieldOf (action.kind) + action.path;
}
