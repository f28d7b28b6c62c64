#pragma once

#include "device/Settings.h"
#include "platform/MidiPorts.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The one link to the instrument, for the window program's session and for
// the tool alike: detection, then the found port pair open, every incoming
// message routed (a sign of life; a waiting settings request; then the
// listener, which hands transfer messages on to the preset transfers), and
// the settings read and written over it. Closed when destroyed. Runs on the
// message thread; the listener runs on the input's thread.
class InstrumentLink : private MidiInputPortCallback
{
public:
    enum class Target
    {
        firmware,   // the instrument running its firmware (member code 01 01)
        bootLoader  // its boot loader (member code 01 03)
    };

    // Hears every message of the instrument's input, Active Sensing included,
    // after a waiting settings request has seen it.
    using Listener = std::function<void (const juce::MidiMessage&)>;
    explicit InstrumentLink (Listener listener = {});
    ~InstrumentLink() override;

    // Runs one detection, leaving `knownOutputs` unasked; true with the pair
    // open. The opening counts as the first sign of life.
    bool connect (Target target = Target::firmware, const juce::StringArray& knownOutputs = {});
    void disconnect();

    bool isConnected() const { return output != nullptr; }
    // Null while the link is closed.
    MidiOutputPort* getOutput() const { return output.get(); }
    juce::String getInputName() const { return input != nullptr ? input->getName() : juce::String(); }
    juce::String getOutputName() const { return output != nullptr ? output->getName() : juce::String(); }
    // "input 0 "Name", output 0 "Name""
    juce::String describePorts() const;
    // The four version bytes of the identity reply that the last detection took.
    std::array<uint8_t, 4> firmwareVersion() const;

    // Liveness: the instrument was last heard (any message, or the link's
    // opening) at most the Active Sensing limit plus a margin for delivery
    // jitter before `now`.
    bool isAlive (juce::uint32 now) const;
    void noteSignOfLife (juce::uint32 time) { lastHeard.store (time, std::memory_order_release); }

    // One setting's get: false when the link is closed or no reply came.
    bool read (Setting setting, uint8_t& value);
    // One setting's set; nothing is sent while the link is closed.
    void write (Setting setting, uint8_t value);

private:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    const Listener listener;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    // Written by the input's thread (and by connect), read by the message thread.
    std::atomic<juce::uint32> lastHeard { 0 };
};
