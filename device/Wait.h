#pragma once

#include <functional>

// The one way the message thread waits for the instrument: the message loop
// runs in slices (so the window stays alive and action messages are
// delivered), `done` is looked at after each slice, and the wait ends after
// `slices` slices at the latest. Once the loop has been told to stop (the
// program quits) a slice is slept instead, so the bound still holds. True
// when `done` held.
bool waitInMessageLoop (int sliceMs, int slices, const std::function<bool()>& done);

// A pause of `ms` with the message loop running.
void pauseInMessageLoop (int ms);
