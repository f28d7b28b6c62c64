#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One MIDI message between the program and the instrument as one line of
// text: the identity exchange, the nine settings by name and meaning, preset
// and firmware messages with their sequence numbers and payload lengths, and
// JUCE's own description for anything else.
juce::String describeMessage (const juce::MidiMessage& message);

// The bytes in hexadecimal, space-separated: "F0 7E 7F 06 01 F7".
juce::String hexOf (const juce::MidiMessage& message);
