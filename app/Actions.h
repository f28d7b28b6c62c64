#pragma once

#include "device/Settings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// The action messages that the window's controls, tabs and buttons send to the
// application: a five-character code field ("MIN  ", "VELO ", "DRLT "), then
// the argument. They are read here and only here, into an Action, and written
// here and only here, from one; the texts stay as they always were, as other
// sources of these messages may rely on them.
struct Action
{
    enum class Kind
    {
        none,            // no code that the program knows (still gated, then dropped)
        connect,         // "COMI "
        update,          // "FIRM "
        setting,         // "MIN  4", "VELO 2": a setting and its new value
        importPresets,   // "IMPO " - whatever follows is ignored
        exportPresets,   // "EXPO a,b,c"
        deletePresets,   // "DELE a,b,c"
        copyPreset,      // "COPY /path"
        renamePreset,    // "RENA /path"
        fetchPreset,     // "DRLT 3 /path": the slot's preset into the file
        sendPreset,      // "DRSL 3 /path": the file's preset into the slot
        backUpSlots,     // "SLBK /folder": every slot into "Slot NNN.preset" files
        restoreSlots,    // "SLRS /folder": those files back into their slots
        backUpSettings,  // "STBK /file": the nine settings into a backup file
        restoreSettings  // "STRS /file"
    };

    Kind kind = Kind::none;
    Setting setting = Setting::receiveChannel;
    // A setting's value or a transfer's slot (see dataByteIn): nothing when the
    // number lies outside 0-127, and the action is then dropped.
    std::optional<uint8_t> number;
    // Export and delete: the comma-separated names, from the last to the first.
    juce::StringArray names;
    // Copy, rename, slot folders and settings backups: the argument as it
    // stands; transfers: what follows the slot's digits and one separator.
    juce::String path;

    // The file or folder that `path` names; no file when it is not a full path.
    juce::File file() const;

    // Whether the action holds the link for a while, running the message loop
    // in its waits (a connect, an update, a transfer of presets or settings).
    bool holdsTheLink() const;
    // Whether it passes the connection gate unasked (connect, update, the five
    // preset file actions).
    bool passesUngated() const;

    static Action settingChange (Setting setting, int value);
    static Action presetTransfer (Kind kind, int slot, const juce::File& file);
    static Action presetList (Kind kind, const juce::StringArray& pathsInOrder);
    static Action withPath (Kind kind, const juce::String& path);
    static Action plain (Kind kind);
};

// The number after a code, read as String::getIntValue reads it (white space,
// a sign, the digits up to the first other character, 0 when there are none).
// A number outside 0-127 gives nothing: it has no place in a SysEx data byte.
// The one rule for a setting's value and a preset slot.
std::optional<uint8_t> dataByteIn (const juce::String& text);

Action parseAction (const juce::String& message);
juce::String formatAction (const Action& action);
