#pragma once

#include "platform/MidiPorts.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// The seven preset action codes. Five work on files and pass whatever the
// connection ("IMPO ", "EXPO ", "DELE ", "COPY ", "RENA "); the two transfers
// ("DRLT ", "DRSL ") wait behind the dispatcher's connection gate.
enum class PresetActionCode
{
    none,
    importPresets,    // "IMPO " - the rest of the message is ignored
    exportPresets,    // "EXPO " names
    deletePresets,    // "DELE " names
    copyPreset,       // "COPY " name
    renamePreset,     // "RENA " name
    receiveToFile,    // "DRLT " slot and path
    sendFromFile      // "DRSL " slot and path
};

struct PresetAction
{
    PresetActionCode code = PresetActionCode::none;
    // EXPO and DELE: the comma-separated names, from the last to the first.
    juce::StringArray names;
    // COPY and RENA: the name; DRLT and DRSL: the path from the message's
    // eighth character on.
    juce::String path;
    // DRLT and DRSL: the decimal number after the code, cut to 8 bits.
    uint8_t slot = 0;
};

// Reads the code and its argument; code none when it is no preset action.
PresetAction parsePresetAction (const juce::String& message);

bool isPresetTransfer (PresetActionCode code);

// Carries out a preset action on the message thread: the dispatcher calls it
// for the five file codes before its connection gate and for the two
// transfers after it. `instrumentOutput` is null while the link is closed,
// and a transfer is then dropped without a word; `refresh` (the main
// window's) follows each of the five file actions. False when the message is
// no preset action.
bool handlePresetAction (const juce::String& message, MidiOutputPort* instrumentOutput,
                         const std::function<void()>& refresh = {});
