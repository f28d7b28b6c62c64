#pragma once

#include "SysEx.h"
#include "platform/MidiPorts.h"

#include <memory>

// Wraps a built message in a MidiMessage and sends it at once on this thread;
// an empty buffer (a message that could not be built) sends nothing.
void sendSysEx (MidiOutputPort& output, const SysExBuffer& message);

// Detects the instrument (holding detectionLock), leaving `knownOutputs`
// unasked, and opens its port pair: the input with the given callback,
// started. False, with nothing open, when no instrument answered or either
// port of the pair would not open.
bool openInstrumentPorts (MidiInputPortCallback* callback, std::unique_ptr<MidiInputPort>& input,
                          std::unique_ptr<MidiOutputPort>& output, const juce::StringArray& knownOutputs = {});

// Sends a request and waits for the reply that carries `expectedCommand` at
// byte 8, running the message loop in slices meanwhile. The caller holds
// settingsLock. True with the reply's byte 9 in `value`; false after the last
// slice, with `value` untouched.
bool sendRequestAndWait (MidiOutputPort& output, const SysExBuffer& request, uint8_t expectedCommand, uint8_t& value);

// Offers a message of the instrument's input (MIDI input thread) to a waiting request.
void handleSettingsReply (const juce::MidiMessage& message);
