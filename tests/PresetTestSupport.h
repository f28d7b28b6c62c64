#pragma once

// Fixtures of the preset suites: temporary folders behind places(), scripted
// dialogs, and the simulated instrument with its input routed as the
// application routes it.

#include "TestSupport.h"

#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/Timing.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"
#include "presets/PresetTransfer.h"

#include <gtest/gtest.h>

namespace preset_testing
{
using namespace testing_support;

// A fresh folder of its own under the system's temporary folder (tests run in
// parallel processes), removed afterwards.
struct TemporaryFolder
{
    TemporaryFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("quarzwell-presets-test-" + juce::Uuid().toString());
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// Every place in a temporary folder, every dialog scripted.
struct ScriptedDesk
{
    ScriptedDesk()
    {
        setPlaces (&places);
        setDialogs (&dialogs);
        places.documentsFolder().createDirectory();
    }
    ~ScriptedDesk()
    {
        setDialogs (nullptr);
        setPlaces (nullptr);
    }

    TemporaryFolder root;
    FolderPlaces places { root.folder };
    ScriptedDialogs dialogs;
};

// The bulk transfers' question, put to the scripted dialogs as the window
// program puts it to the user.
inline bool askThroughDialogs (const juce::String& title, const juce::String& question, bool aboutTheInstrument)
{
    return dialogs().showOkCancel (aboutTheInstrument ? DialogIcon::warning : DialogIcon::question, title, question);
}

// Shortens the silence that fails a transfer, for tests that wait for it.
struct ScopedSilenceLimit
{
    explicit ScopedSilenceLimit (int ms) : saved (linkTiming().presetSilenceLimit)
    {
        linkTiming().presetSilenceLimit = ms;
    }
    ~ScopedSilenceLimit() { linkTiming().presetSilenceLimit = saved; }
    const int saved;
};

// The instrument's input as the application handles it: Active Sensing is the
// sign of life; everything else goes to the settings reply, then the presets.
struct ApplicationCallback : MidiInputPortCallback
{
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        if (message.getRawDataSize() > 0 && message.getRawData()[0] == 0xfe)
            return;
        handleSettingsReply (message);
        dispatchToLivePresets (message);
    }
};

// The simulated instrument with its port pair open.
struct PresetLink
{
    explicit PresetLink (const juce::String& simulatorOptions = {})
        : rig (parsed (simulatorOptions))
    {
        input = rig.ports.openInput (0, &callback);
        output = rig.ports.openOutput (0);
        input->start();
    }
    ~PresetLink()
    {
        input.reset();
        output.reset();
    }

    static SimulatorOptions parsed (const juce::String& text)
    {
        SimulatorOptions options;
        juce::String error;
        EXPECT_TRUE (SimulatorOptions::parse (text, options, error)) << error;
        return options;
    }

    // Waits until everything sent so far has reached the instrument: a frame
    // that it ignores, sent now, is the last one it takes in.
    void waitForArrivals()
    {
        SysExBuffer marker;
        marker.buildWithSequence (0x7f, 0x7e, nullptr, 0, 0x01, false);
        const auto expected = rig.instrument.receivedMessages().size() + 1;
        sendSysEx (*output, marker);
        EXPECT_TRUE (waitUntil ([&] {
            auto received = rig.instrument.receivedMessages();
            return received.size() >= expected && bytesOf (received.back()) == std::vector<uint8_t> (marker.data, marker.data + marker.length);
        }));
    }

    // The preset messages (commands 15 to 1B) that the instrument received, in order.
    std::vector<std::vector<uint8_t>> presetMessagesReceived() const
    {
        std::vector<std::vector<uint8_t>> found;
        for (auto& m : rig.instrument.receivedMessages())
        {
            auto bytes = bytesOf (m);
            if (bytes.size() >= 10 && bytes[0] == 0xf0 && bytes[8] >= 0x15 && bytes[8] <= 0x1b)
                found.push_back (std::move (bytes));
        }
        return found;
    }

    SimulatedRig rig;
    ApplicationCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

inline PresetSlots::Preset patternPreset (int seed)
{
    PresetSlots::Preset bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) ((size_t) seed + i * 29);
    return bytes;
}

using testing_support::bytesOf;

inline std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

inline std::vector<uint8_t> bytesOf (const PresetSlots::Preset& preset) { return { preset.begin(), preset.end() }; }

// The payload of a packed transfer message (data packet or acknowledgement).
inline std::vector<uint8_t> unpackedPayload (const std::vector<uint8_t>& message)
{
    SysExBuffer buffer;
    const int n = message.size() > 7 ? message[7] : 0;
    std::vector<uint8_t> payload ((size_t) std::max (n, 1));
    if (n == 0 || ! buffer.assign (message.data(), (int) message.size())
        || buffer.unpackAt (payload.data(), n, 9, (int) message.size() - 11) != 0)
        return {};
    return payload;
}
} // namespace preset_testing
