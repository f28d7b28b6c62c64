#pragma once

#include "platform/Outcome.h"

// An engine's outcome in a box: information for a success, a warning for a
// failure; nothing for an outcome without a sentence.
void showOutcome (const Outcome& outcome);
