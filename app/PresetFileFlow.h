#pragma once

#include <juce_core/juce_core.h>

// The preset file actions of the window program, with their questions: the
// choosers, the confirmation of a deletion, the name of a copy and whether to
// overwrite. On the message thread, through the dialogs layer.

// Lets the user choose preset files and copies those that are preset files
// into the presets folder, replacing files of the same name; one box names
// each file refused and why.
void importPresets();
// Lets the user choose a folder and copies the listed preset files into it,
// as Import does.
void exportPresets (const juce::StringArray& paths);
// After the user's OK, moves the listed files to the trash.
void deletePresets (const juce::StringArray& paths);
// Asks for a new name and copies (copy = true) or renames the file.
void copyOrRenamePreset (const juce::String& path, bool copy);
