/*
 * Turns preset-action text messages into PresetAction values and back again, then carries them
 * out. parsePresetAction picks the code from the opening five characters and reads the argument
 * according to the code: a comma list, a name or folder, or a slot number followed by a path. The
 * message builders write those same formats. handlePresetAction parses the message, calls the file
 * or transfer function for its code, and then the refresh callback. Transfers need a non-null
 * output port and do nothing without one.
 */
#include "presets/PresetActions.h"

#include "platform/Dialogs.h"
#include "presets/PresetFiles.h"
#include "presets/SlotBackup.h"

namespace
{
// Pairs a message prefix, including its trailing space, with its code.
struct CodeField
{
    const char* text;
    PresetActionCode code;
};

const CodeField codeFields[] = {
    { "IMPO ", PresetActionCode::importPresets }, { "EXPO ", PresetActionCode::exportPresets },
    { "DELE ", PresetActionCode::deletePresets }, { "COPY ", PresetActionCode::copyPreset },
    { "RENA ", PresetActionCode::renamePreset },  { "DRLT ", PresetActionCode::receiveToFile },
    { "DRSL ", PresetActionCode::sendFromFile },  { "SLBK ", PresetActionCode::backUpSlots },
    { "SLRS ", PresetActionCode::restoreSlots },
};

// Every prefix in codeFields is four letters and a space, so the argument starts at this index.
constexpr int codeFieldLength = 5;

// A transfer's path follows the slot's digits and one separator. For a slot of
// one digit that is the message's eighth character; a longer number moves the
// path along, so that slots 10 to 127 name their file as slot 3 does.
int transferPathStart (const juce::String& message)
{
    // For "DRLT 120 /a.preset", i stops at 8 (the space) and 9 is returned, leaving "/a.preset".
    // For "DRLT 3 /a.preset", i stops at 6 and 7 is returned. With no digits, i stays at 5 and 6
    // is returned.
    int i = codeFieldLength;
    while (i < message.length() && juce::CharacterFunctions::isDigit (message[i]))
        ++i;
    return i + 1;
}

// Split at commas from the end: the list holds the names from the last to the
// first; an empty name between two commas or after a final comma is an entry,
// a comma at the very start yields none.
juce::StringArray namesFromLast (juce::String text)
{
    // For "a,b" the loop adds "b", then "a". For "a," it adds "" and then "a". For ",a" it adds
    // "a" and the text becomes empty.
    juce::StringArray names;
    while (text.isNotEmpty())
    {
        const int comma = text.lastIndexOfChar (',');
        names.add (text.substring (comma + 1));
        // jmax turns a missing comma (-1) into 0, so the last name empties the text and ends the
        // loop.
        text = text.substring (0, juce::jmax (comma, 0));
    }
    return names;
}
} // namespace

PresetAction parsePresetAction (const juce::String& message)
{
    PresetAction action;
    // The loop has no break, so a later match would win over an earlier one. A message that
    // matches no prefix keeps code none.
    for (const auto& field : codeFields)
        if (message.startsWith (field.text))
            action.code = field.code;

    const auto argument = message.substring (codeFieldLength);
    switch (action.code)
    {
        case PresetActionCode::exportPresets:
        case PresetActionCode::deletePresets:
            action.names = namesFromLast (argument);
            break;
        case PresetActionCode::copyPreset:
        case PresetActionCode::renamePreset:
            action.path = argument;
            break;
        case PresetActionCode::receiveToFile:
        case PresetActionCode::sendFromFile:
            // getIntValue reads the leading decimal digits of the argument, and the mask keeps the
            // low 8 bits, so "DRLT 300 …" gives slot 44.
            action.slot = (uint8_t) (argument.getIntValue() & 0xff);
            action.path = message.substring (transferPathStart (message));
            break;
        case PresetActionCode::backUpSlots:
        case PresetActionCode::restoreSlots:
            action.path = argument;
            break;
        case PresetActionCode::importPresets:
        case PresetActionCode::none:
            break;
    }
    return action;
}

juce::String presetTransferMessage (PresetActionCode code, int slot, const juce::File& file)
{
    jassert (isPresetTransfer (code));
    // Builds the format that transferPathStart splits again after the slot's digits and the one
    // space.
    return juce::String (code == PresetActionCode::receiveToFile ? "DRLT " : "DRSL ") + juce::String (slot) + " "
           + file.getFullPathName();
}

juce::String presetListMessage (PresetActionCode code, const juce::StringArray& paths)
{
    jassert (code == PresetActionCode::exportPresets || code == PresetActionCode::deletePresets);
    // The paths are joined with commas. parsePresetAction gives them back from the last to the
    // first.
    return juce::String (code == PresetActionCode::exportPresets ? "EXPO " : "DELE ") + paths.joinIntoString (",");
}

juce::String presetFolderMessage (PresetActionCode code, const juce::File& folder)
{
    jassert (code == PresetActionCode::backUpSlots || code == PresetActionCode::restoreSlots);
    return juce::String (code == PresetActionCode::backUpSlots ? "SLBK " : "SLRS ") + folder.getFullPathName();
}

bool isPresetTransfer (PresetActionCode code)
{
    return code == PresetActionCode::receiveToFile || code == PresetActionCode::sendFromFile
           || code == PresetActionCode::backUpSlots || code == PresetActionCode::restoreSlots;
}

bool handlePresetAction (const juce::String& message, MidiOutputPort* instrumentOutput,
                         const std::function<void()>& refresh)
{
    const auto action = parsePresetAction (message);
    // Calls refresh only when one was given; the default argument is an empty function.
    auto refreshed = [&] {
        if (refresh)
            refresh();
    };

    switch (action.code)
    {
        case PresetActionCode::none:
            // Only an unknown message returns false. Every known code returns true, even a
            // transfer that is dropped because there is no port.
            return false;
        case PresetActionCode::importPresets:
            importPresets();
            refreshed();
            break;
        case PresetActionCode::exportPresets:
            exportPresets (action.names);
            refreshed();
            break;
        case PresetActionCode::deletePresets:
            deletePresets (action.names);
            refreshed();
            break;
        case PresetActionCode::copyPreset:
        case PresetActionCode::renamePreset:
            copyOrRenamePreset (action.path, action.code == PresetActionCode::copyPreset);
            refreshed();
            break;
        case PresetActionCode::receiveToFile:
            if (instrumentOutput != nullptr)
            {
                // A fetch writes a file, so a refresh follows it. A send writes none and has no
                // refresh.
                receivePresetToFile (*instrumentOutput, presetFileAt (action.path), action.slot);
                refreshed();
            }
            break;
        case PresetActionCode::sendFromFile:
            if (instrumentOutput != nullptr)
                sendPresetFromFile (*instrumentOutput, presetFileAt (action.path), action.slot);
            break;
        case PresetActionCode::backUpSlots:
        case PresetActionCode::restoreSlots:
            if (instrumentOutput != nullptr)
            {
                const bool backup = action.code == PresetActionCode::backUpSlots;
                const auto folder = presetFileAt (action.path);
                const SlotRange allSlots;
                const auto result = backup ? backUpSlots (*instrumentOutput, folder, allSlots)
                                           : restoreSlots (*instrumentOutput, folder, allSlots);
                // A declined run shows no box. Any other outcome shows one, with the information
                // icon only when every slot succeeded and a warning otherwise.
                if (result.outcome != SlotRunResult::Outcome::declined)
                    dialogs().showMessage (result.allSucceeded() ? DialogIcon::information : DialogIcon::warning,
                                           backup ? "Back up all slots :" : "Send folder to slots :",
                                           result.summary (backup, folder, allSlots));
            }
            break;
    }
    return true;
}
