#pragma once

#include "platform/MidiPorts.h"

#include <memory>

// The tool's link to the instrument, as the window program has it: detection,
// then the found port pair open, with every incoming message routed to the
// engines that wait for one. Closed when destroyed.
class InstrumentLink : private MidiInputPortCallback
{
public:
    enum class Target
    {
        firmware,   // the instrument running its firmware (member code 01 01)
        bootLoader  // its boot loader (member code 01 03)
    };

    ~InstrumentLink() override;

    // Runs one detection; true with the pair open.
    bool connect (Target target = Target::firmware);
    void disconnect();

    bool isConnected() const { return output != nullptr; }
    MidiOutputPort& getOutput() const { return *output; }
    juce::String describePorts() const;

private:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};
