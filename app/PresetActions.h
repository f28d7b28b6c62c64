#pragma once

#include "app/Actions.h"
#include "platform/MidiPorts.h"

#include <functional>

// Carries out a preset action on the message thread, showing its outcome in a
// box: the five file actions with their questions (the session calls them
// before its connection gate), the single and the bulk transfers (after it).
// `instrumentOutput` is null while the link is closed, and a transfer is then
// dropped without a word, as is one whose slot is no data byte. `refresh`
// (the main window's) follows each of the five file actions and a fetch into a
// file. False when the action is no preset action.
bool runPresetAction (const Action& action, MidiOutputPort* instrumentOutput,
                      const std::function<void()>& refresh = {});
