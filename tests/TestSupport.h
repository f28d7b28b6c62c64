#pragma once

// Shared fixtures: the simulated instrument on virtual ports, installed as the
// program's port system, and waits that run the message loop until a condition
// holds (never a fixed sleep).

#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/SysEx.h"
#include "platform/MidiPorts.h"
#include "sim/SimulatedInstrument.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace testing_support
{
// Runs the message loop until `condition` holds or `timeoutMs` has passed.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// A debug build of JUCE greets with its version ("JUCE v7.0.5") on the
// standard error of every program: what a program printed, without it.
inline juce::String withoutJuceGreeting (const juce::String& printed)
{
    return printed.startsWith ("JUCE v") ? printed.fromFirstOccurrenceOf ("\n", false, false) : printed;
}

inline std::vector<uint8_t> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// A frame as the tables write it, with the manufacturer ID filled in:
// frameBytes ({ 0x04, 0x01, seq, n, command, ... }) gives F0 00 i1 i2 ... F7.
inline std::vector<uint8_t> frameBytes (std::initializer_list<uint8_t> afterId)
{
    std::vector<uint8_t> bytes { 0xf0, manufacturerId[0], manufacturerId[1], manufacturerId[2] };
    bytes.insert (bytes.end(), afterId);
    bytes.push_back (0xf7);
    return bytes;
}

// The simulated instrument plugged into virtual ports that the program uses.
struct SimulatedRig
{
    explicit SimulatedRig (SimulatorOptions options = {}) : instrument (std::move (options))
    {
        instrument.attachTo (ports);
        setMidiPorts (&ports);
        // Look for the instrument running its firmware, as the application does.
        HWDetector::setIdentityFamily (0x04, 0x00);
        HWDetector::setIdentityMember (0x01, 0x01);
    }

    ~SimulatedRig() { setMidiPorts (nullptr); }

    VirtualMidiPorts ports; // outlives the instrument
    SimulatedInstrument instrument;
};

// What the application does with the instrument's input: Active Sensing is the
// sign of life, everything else is offered to a waiting settings request.
struct LinkCallback : MidiInputPortCallback
{
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        if (message.getRawDataSize() > 0 && message.getRawData()[0] == 0xfe)
            activeSensings++;
        else
            handleSettingsReply (message);
    }
    std::atomic<int> activeSensings { 0 };
};
// Makes a file `size` bytes long; what it grows by is a hole, so that a
// test of a file too large to read writes no gigabytes.
inline bool setFileSize (const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream stream (file);
    return stream.openedOk() && stream.setPosition (size) && stream.truncate().wasOk();
}
} // namespace testing_support
