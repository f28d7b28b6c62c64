#pragma once

#include "platform/MidiPorts.h"

#include <functional>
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

    // Hears every message of the instrument's input, Active Sensing included,
    // on the input's thread. Set before connecting.
    using Listener = std::function<void (const juce::MidiMessage&)>;
    explicit InstrumentLink (Listener listener = {});
    ~InstrumentLink() override;

    // Runs one detection; true with the pair open.
    bool connect (Target target = Target::firmware);
    void disconnect();

    bool isConnected() const { return output != nullptr; }
    MidiOutputPort& getOutput() const { return *output; }
    juce::String getInputName() const { return input->getName(); }
    juce::String describePorts() const;

private:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    const Listener listener;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};
