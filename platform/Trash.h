#pragma once

#include <juce_core/juce_core.h>

// Moves a file to the user's trash, the freedesktop.org way: the file goes to
// files/ under a name that is free there, and info/ gets a NAME.trashinfo
// record with its original path and the deletion date, so that a file manager
// can put it back. The trash folder is places().trashFolder(); it and its two
// folders are made when missing.
//
// False, with the file where it was, when it can't be moved.
bool moveFileToTrash (const juce::File& file);

// The text of the restore record for a file deleted at `when`.
juce::String trashInfoText (const juce::File& original, juce::Time when);
