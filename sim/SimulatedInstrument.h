#pragma once

#include "SimulatedPresetSlots.h"
#include "SimulatorOptions.h"
#include "platform/MidiPorts.h"

#include <array>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The instrument, simulated: it reads bytes and answers bytes on the program's
// SysEx frame, on a thread of its own, like the real one behind its USB port.
// It knows nothing of the program's state.
class SimulatedInstrument
{
public:
    static constexpr const char* portName = "Quarzwell Simulator";

    explicit SimulatedInstrument (SimulatorOptions options = {});
    ~SimulatedInstrument();

    // Plugs it into virtual ports: a source and a sink named "Quarzwell Simulator".
    void attachTo (VirtualMidiPorts& ports);
    // Unplugs it: its ports vanish (open ones go silent) and leave the lists.
    void unplug();

    // The transport is anything that takes its messages; attachTo sets one.
    using Sender = std::function<void (const juce::MidiMessage&)>;
    void setSender (Sender sender);
    // A message from the program; handled later on the instrument's thread.
    void receive (const juce::MidiMessage& message);

    // Options may change while it runs (a test switching a fault on).
    void updateOptions (const std::function<void (SimulatorOptions&)>& change);
    SimulatorOptions getOptions() const;

    // What it holds, for tests and tools.
    uint8_t storedSetting (int index) const;
    void storeSetting (int index, uint8_t value);
    bool isInBootLoader() const;
    std::array<uint8_t, 4> firmwareVersion() const;
    // Its preset slots, and the sequence number its next own message carries.
    PresetSlots::Preset presetInSlot (int slot) const;
    void storePresetInSlot (int slot, const PresetSlots::Preset& preset);
    void setNextSequence (uint8_t sequence);

    // Every message received, and every message sent, in order (Active Sensing left out).
    std::vector<juce::MidiMessage> receivedMessages() const;
    std::vector<juce::MidiMessage> sentMessages() const;

private:
    void runLoop();
    void handle (const juce::MidiMessage& message);
    void handleFirmwareMessage (const uint8_t* data, int size);
    void handleBootLoaderMessage (const uint8_t* data, int size);
    // Preset dumps and uploads (commands 15 to 1B); false when not one of them.
    bool handlePresetMessage (const uint8_t* data, int size);
    void startDump();
    void sendDumpMessage();
    void sendDumpCopy(); // the message awaiting its acknowledgement, damaged when a fault says so
    void dumpAcknowledged (uint8_t code);
    void takeUploadMessage (const uint8_t* data, int size);
    void acknowledgeUpload (uint8_t sequence, uint8_t code);
    void answerIdentityRequest (const SimulatorOptions& options);
    // Queues an answer after the fault options' noise and delay.
    void answer (const juce::MidiMessage& message, const SimulatorOptions& options);
    void schedule (const juce::MidiMessage& message, int delayMs);
    void sendNow (const juce::MidiMessage& message);
    void trace (const char* direction, const juce::MidiMessage& message);

    mutable std::mutex mutex; // everything below
    std::condition_variable wake;
    SimulatorOptions options;
    Sender sender;
    std::deque<juce::MidiMessage> inbox;
    struct Pending
    {
        juce::uint32 due;
        juce::MidiMessage message;
    };
    std::deque<Pending> outbox; // in due order
    std::vector<juce::MidiMessage> received, sent;
    std::array<uint8_t, 9> settings { { 0, 0, 1, 0, 1, 1, 1, 0, 0 } };
    bool inBootLoader = false;
    BootLoaderState bootLoaderState;
    PresetSlots presets;
    int getsAnswered = 0;
    uint8_t outgoingSequence = 0;
    juce::uint32 startTime = 0;
    bool quit = false;

    std::FILE* traceStream = nullptr; // appended to, one line a message
    VirtualMidiPorts* attachedPorts = nullptr;
    std::shared_ptr<VirtualMidiSource> source;
    std::shared_ptr<VirtualMidiSink> sink;
    std::thread thread;
};
