#pragma once

#include <juce_core/juce_core.h>

// Whether the computer's MIDI system can be reached at all: on Linux the ALSA
// sequencer, which every MIDI port goes through (Windows' own is always there). Without it no instrument can
// be found, and the user is told why and what to do rather than to check the
// USB cable.
struct MidiSystemState
{
    enum class Reach
    {
        reachable,
        missing,      // no sequencer device: its kernel module not loaded, or a container without it
        notPermitted, // the device is there, but this user may not open it
        failed        // another error of the operating system
    };
    Reach reach = Reach::reachable;
    juce::String sentence; // what is wrong and what to do; empty when reachable

    bool isReachable() const { return reach == Reach::reachable; }
};

// The system's own MIDI system.
MidiSystemState midiSystemState();
#if ! JUCE_WINDOWS
// The same, looked at through the device node at `sequencerDevice`.
MidiSystemState midiSystemStateAt (const juce::String& sequencerDevice);
#endif

// The system's MIDI library reports a missing sequencer on the standard error
// at every listing of the ports; the programs say it themselves, once, in
// their own words. Call before the first listing.
void quietenMidiSystemErrors();
