#pragma once

#include "platform/MidiPorts.h"
#include "platform/Outcome.h"
#include "presets/PresetTransfer.h"

#include <juce_core/juce_core.h>

// Preset files: a keyed data file with the preset key whose payload is the
// 87-byte preset (114 bytes on disk), named "*.preset". Each operation
// returns its outcome with the sentence for the user; none asks or shows
// anything itself.

inline constexpr const char* presetExtension = ".preset";
inline constexpr const char* presetPattern = "*.preset";

// The name or path with ".preset" at its end, added when it is not there.
juce::String withPresetExtension (const juce::String& path);
// The name of a preset file as the user sees it: without its ".preset".
juce::String presetNameOf (const juce::File& file);

// Why a name typed by the user can't name a preset file in a folder, in a
// sentence; empty when it can. Refused: a name that is blank, one that holds
// a path separator (a slash, or a backslash on every system: files go from
// one system to another) or a control character, and one of more than 200
// characters.
juce::String presetNameProblem (const juce::String& typedName);

// The preset file of the name in the folder, ".preset" added by the rule
// above. The name is taken as it stands: a "~" or ".." in it is no path.
juce::File presetFileIn (const juce::File& folder, const juce::String& name);

// The file that an action's full path names; no file for anything else.
juce::File presetFileAt (const juce::String& path);

// Fills the preset's block from a preset file. A failure when the file is no
// preset file or holds fewer than 87 bytes of preset (nothing past the
// payload is read).
Outcome loadFromFile (Preset& preset, const juce::File& file);

// Writes a whole 87-byte block into a preset file, creating or replacing it.
// A failure, with nothing written, for a shorter block, when the file exists
// and is no preset file, or when it can't be written (a read-only folder, a
// full disk).
Outcome saveToFile (const Preset& preset, const juce::File& file);

// Copies a preset file to `destination`, replacing a file there, after
// reading it as a preset file: a regular file within the bound of its kind, enciphered with the preset key, holding a whole preset.
// The copy is the file's very bytes, written through a temporary file beside
// the destination and renamed into place. A failure names the file and says
// why; the destination is then left as it was, and no temporary file stays.
Outcome copyPresetFile (const juce::File& source, const juce::File& destination);

// The folder of presets: <user data>/Ulverin/quarzwell/Presets/ on Linux
// (~/.local/share unless XDG_DATA_HOME says otherwise), <common application
// data>/Ulverin/quarzwell/Presets/ elsewhere.
juce::File presetsFolder();

// Replaces the file with a preset file of the whole block through a temporary
// file beside it, whatever the file held: it is either the new file or left as
// it was. The caller has asked before replacing anything.
Outcome replaceWithPresetFile (const Preset& preset, const juce::File& file);

// Fetches the preset of the instrument's slot into the file. Only a whole
// preset is saved; otherwise the file is left as it was and the failure
// ("Receiving error", or "Storing error" when the file could not be written)
// names the slot and the file.
Outcome receivePresetToFile (MidiOutputPort& output, const juce::File& file, uint8_t slot);
// Sends the file's preset to the instrument and stores it in the slot. A file
// that does not load sends nothing; after a failed upload no store command
// goes out and the failure ("Sending error") names the file and the slot.
// The instrument never answers a store: with `readBack` the slot is fetched
// and compared with the file, and only a slot that holds the preset is a
// success, told in a sentence; a failed check is a "Sending error" too.
Outcome sendPresetFromFile (MidiOutputPort& output, const juce::File& file, uint8_t slot, bool readBack = false);
