#pragma once

#include "platform/MidiPorts.h"
#include "presets/PresetTransfer.h"

#include <juce_core/juce_core.h>

// Preset files: a keyed data file with the preset key whose payload is the
// 87-byte preset (114 bytes on disk), named "*.preset". Every question and
// report goes through dialogs(), on the message thread.

inline constexpr const char* presetExtension = ".preset";
inline constexpr const char* presetPattern = "*.preset";

// The name or path with ".preset" at its end, added when it is not there.
juce::String withPresetExtension (const juce::String& path);

// The file that an action's full path names; no file for anything else.
juce::File presetFileAt (const juce::String& path);

// Fills the preset's block from a preset file. False when the file is no
// preset file (the data file reports why) or holds fewer than 87 bytes of
// preset (reported here; nothing past the payload is read).
bool loadFromFile (Preset& preset, const juce::File& file);

// Writes a whole 87-byte block into a preset file, creating or replacing it.
// False, with nothing written, for a shorter block or when the file exists
// and is no preset file (the data file reports that).
bool saveToFile (const Preset& preset, const juce::File& file);

// The folder of presets: <user data>/Ulverin/quarzwell/Presets/ on Linux
// (~/.local/share unless XDG_DATA_HOME says otherwise), <common application
// data>/Ulverin/quarzwell/Presets/ elsewhere.
juce::File presetsFolder();

// Lets the user choose preset files and copies them into presetsFolder(),
// replacing files of the same name.
void importPresets();
// Lets the user choose a folder and copies the listed files into it.
void exportPresets (const juce::StringArray& paths);
// After the user's OK, moves the listed files to the trash.
void deletePresets (const juce::StringArray& paths);
// Asks for a new name and copies (copy = true) or renames the file.
void copyOrRenamePreset (const juce::String& path, bool copy);

// Replaces the file with a preset file of the whole block through a temporary
// file beside it, whatever the file held: it is either the new file or left as
// it was. The caller has asked before replacing anything.
bool replaceWithPresetFile (const Preset& preset, const juce::File& file);

// "DRLT ": fetches the preset of the instrument's slot into the file. Only a
// whole preset is saved; otherwise the file is left as it was and a warning
// names the slot and the file.
bool receivePresetToFile (MidiOutputPort& output, const juce::File& file, uint8_t slot);
// "DRSL ": sends the file's preset to the instrument and stores it in the
// slot. A file that does not load sends nothing; after a failed upload no
// store command goes out and a warning names the file and the slot.
bool sendPresetFromFile (MidiOutputPort& output, const juce::File& file, uint8_t slot);
