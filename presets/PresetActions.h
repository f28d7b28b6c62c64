#pragma once

#include "platform/MidiPorts.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// The preset action codes. Five work on files and pass whatever the
// connection ("IMPO ", "EXPO ", "DELE ", "COPY ", "RENA "); the transfers
// ("DRLT ", "DRSL ", and "SLBK ", "SLRS " for all slots at once) wait behind
// the dispatcher's connection gate.
enum class PresetActionCode
{
    none,
    importPresets,    // "IMPO " - the rest of the message is ignored
    exportPresets,    // "EXPO " names
    deletePresets,    // "DELE " names
    copyPreset,       // "COPY " name
    renamePreset,     // "RENA " name
    receiveToFile,    // "DRLT " slot and path
    sendFromFile,     // "DRSL " slot and path
    backUpSlots,      // "SLBK " folder: every slot into "Slot NNN.preset" files
    restoreSlots      // "SLRS " folder: those files back into their slots
};

struct PresetAction
{
    PresetActionCode code = PresetActionCode::none;
    // EXPO and DELE: the comma-separated names, from the last to the first.
    juce::StringArray names;
    // COPY and RENA: the name; DRLT and DRSL: the path after the slot's
    // digits and one separator ("DRLT 3 /a.preset", "DRLT 120 /a.preset");
    // SLBK and SLRS: the folder.
    juce::String path;
    // DRLT and DRSL: the decimal number after the code, cut to 8 bits.
    uint8_t slot = 0;
};

// Reads the code and its argument; code none when it is no preset action.
PresetAction parsePresetAction (const juce::String& message);

// The codes that talk to the instrument: the single and the bulk transfers.
bool isPresetTransfer (PresetActionCode code);

// The messages as the presets tab sends them: "DRLT 120 /path" and
// "EXPO /a.preset,/b.preset".
juce::String presetTransferMessage (PresetActionCode code, int slot, const juce::File& file);
juce::String presetListMessage (PresetActionCode code, const juce::StringArray& paths);
juce::String presetFolderMessage (PresetActionCode code, const juce::File& folder);

// Carries out a preset action on the message thread: the dispatcher calls it
// for the five file codes before its connection gate and for the transfers
// after it. A bulk transfer ends with a box that says what it did. `instrumentOutput` is null while the link is closed,
// and a transfer is then dropped without a word; `refresh` (the main
// window's) follows each of the five file actions and a fetch into a file. False when the message is
// no preset action.
bool handlePresetAction (const juce::String& message, MidiOutputPort* instrumentOutput,
                         const std::function<void()>& refresh = {});
