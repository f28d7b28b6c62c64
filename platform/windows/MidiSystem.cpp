#include "platform/MidiSystem.h"

// Windows' MIDI system (winmm) is part of every installation: there is
// nothing to load and no group to join, and a missing instrument is a
// matter of its cable or its driver.
MidiSystemState midiSystemState()
{
    return {};
}

void quietenMidiSystemErrors() {} // Windows' MIDI prints nothing of its own
