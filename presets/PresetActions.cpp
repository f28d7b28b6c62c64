#include "presets/PresetActions.h"

#include "presets/PresetFiles.h"

namespace
{
struct CodeField
{
    const char* text;
    PresetActionCode code;
};

const CodeField codeFields[] = {
    { "IMPO ", PresetActionCode::importPresets }, { "EXPO ", PresetActionCode::exportPresets },
    { "DELE ", PresetActionCode::deletePresets }, { "COPY ", PresetActionCode::copyPreset },
    { "RENA ", PresetActionCode::renamePreset },  { "DRLT ", PresetActionCode::receiveToFile },
    { "DRSL ", PresetActionCode::sendFromFile },
};

constexpr int codeFieldLength = 5;
constexpr int transferPathStart = 7; // one digit of slot and one separator after the code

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
        text = text.substring (0, juce::jmax (comma, 0));
    }
    return names;
}
} // namespace

PresetAction parsePresetAction (const juce::String& message)
{
    PresetAction action;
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
            action.slot = (uint8_t) (argument.getIntValue() & 0xff);
            action.path = message.substring (transferPathStart);
            break;
        case PresetActionCode::importPresets:
        case PresetActionCode::none:
            break;
    }
    return action;
}

bool isPresetTransfer (PresetActionCode code)
{
    return code == PresetActionCode::receiveToFile || code == PresetActionCode::sendFromFile;
}

bool handlePresetAction (const juce::String& message, MidiOutputPort* instrumentOutput,
                         const std::function<void()>& refresh)
{
    const auto action = parsePresetAction (message);
    auto refreshed = [&] {
        if (refresh)
            refresh();
    };

    switch (action.code)
    {
        case PresetActionCode::none:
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
                receivePresetToFile (*instrumentOutput, presetFileAt (action.path), action.slot);
            break;
        case PresetActionCode::sendFromFile:
            if (instrumentOutput != nullptr)
                sendPresetFromFile (*instrumentOutput, presetFileAt (action.path), action.slot);
            break;
    }
    return true;
}
