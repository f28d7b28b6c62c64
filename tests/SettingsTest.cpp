/*
 * Drives the settings operations against a simulated instrument, or against a scripted port peer,
 * and checks the exact bytes that go out and how replies are matched. OpenLink opens ports through
 * the same detection call the application uses, and sentBy captures the first message the
 * instrument receives after an action. ScriptedPeer instead answers every outgoing message with a
 * fixed list, to test reply matching against arbitrary traffic. setSequence fixes the sequence
 * byte of the next frame, and tests expect it to grow by one per message sent. The last test pins
 * the timing defaults that the reply waits are built from.
 */
#include "TestSupport.h"

#include "device/Settings.h"
#include "device/Timing.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The instrument found and its ports open, as the application holds them.
struct OpenLink
{
    // The rig is a member declared first, so it exists before openInstrumentPorts goes looking for
    // the instrument. A failed open is only an EXPECT, so the test goes on with null ports.
    explicit OpenLink (SimulatorOptions options = {}) : rig (std::move (options))
    {
        EXPECT_TRUE (openInstrumentPorts (&callback, input, output));
    }
    ~OpenLink()
    {
        // Closes the input first, then the output, and both before callback and rig are destroyed.
        input.reset();
        output.reset();
    }

    // Sends with `action` and returns the one message the instrument then received.
    std::vector<uint8_t> sentBy (const std::function<void()>& action)
    {
        // Counting from the current size ignores earlier traffic, such as detection. If waitUntil
        // gives up, an empty vector is returned, which no expected frame equals.
        const auto before = rig.instrument.receivedMessages().size();
        action();
        if (! waitUntil ([&] { return rig.instrument.receivedMessages().size() > before; }))
            return {};
        // Only the first new message is returned. In the refused-values test, any stray send would
        // therefore appear here in place of the marker.
        return bytesOf (rig.instrument.receivedMessages()[before]);
    }

    SimulatedRig rig;
    LinkCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

// A port pair whose far end answers every message with bytes a test chooses.
struct ScriptedPeer
{
    ScriptedPeer()
    {
        // The source is added before the sink. Each message sent to the sink then replays every
        // scripted answer through this source, so a get sees exactly that list as its reply
        // traffic.
        source = ports.addSource ("Peer");
        ports.addSink ("Peer", [this] (const juce::MidiMessage&) {
            for (auto& m : answers)
                source->send (m);
        });
        // Index 0 is the only source and the only sink just added.
        input = ports.openInput (0, &callback);
        input->start();
        output = ports.openOutput (0);
    }

    VirtualMidiPorts ports;
    std::shared_ptr<VirtualMidiSource> source;
    std::vector<juce::MidiMessage> answers;
    LinkCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

// Builds a message from exact bytes at time 0, so a peer can send malformed or foreign SysEx that
// frameBytes would not produce.
juce::MidiMessage raw (std::vector<uint8_t> bytes) { return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0); }
} // namespace

TEST (Settings, AllNineSetsAndGetsByteExact)
{
    OpenLink link;
    ASSERT_NE (link.output, nullptr);

    // For each setting: set it to its maximum and check the frame and the stored value, then store
    // 1 in the instrument and read it back. The set goes out with sequence 0x30 and the get with
    // 0x31, so the counter advanced by one.
    for (size_t i = 0; i < settingsTable.size(); ++i)
    {
        const auto& info = settingsTable[i];
        SCOPED_TRACE (info.name);

        setSequence (0x30);
        EXPECT_EQ (link.sentBy ([&] { setSetting (*link.output, info.setting, (uint8_t) info.maxValue); }),
                   frameBytes ({ 0x04, 0x01, 0x30, 0x01, info.setCommand, info.maxValue }));
        ASSERT_TRUE (waitUntil ([&] { return link.rig.instrument.storedSetting ((int) i) == info.maxValue; }));

        link.rig.instrument.storeSetting ((int) i, 1);
        uint8_t value = 0xee;
        ASSERT_TRUE (getSetting (*link.output, info.setting, value));
        EXPECT_EQ (value, 1);
        auto received = link.rig.instrument.receivedMessages();
        EXPECT_EQ (bytesOf (received.back()), frameBytes ({ 0x04, 0x01, 0x31, 0x00, info.getCommand }));
        // The answer to a get carries the set command.
        EXPECT_EQ (link.rig.instrument.sentMessages().back().getRawData()[8], info.setCommand);
    }
}

TEST (Settings, NamedOperationsCarryTheirCommands)
{
    OpenLink link;
    setSequence (5);
    auto& out = *link.output;
    // Receive on all channels; transmit on channel 1.
    EXPECT_EQ (link.sentBy ([&] { setReceiveChannel (out, 16); }), frameBytes ({ 0x04, 0x01, 0x05, 0x01, 0x05, 0x10 }));
    EXPECT_EQ (link.sentBy ([&] { setTransmitChannel (out, 0); }), frameBytes ({ 0x04, 0x01, 0x06, 0x01, 0x07, 0x00 }));
    EXPECT_EQ (link.sentBy ([&] { setDumpSlot (out, 12); }), frameBytes ({ 0x04, 0x01, 0x07, 0x01, 0x1a, 12 }));
    EXPECT_EQ (link.sentBy ([&] { setStoreSlot (out, 13); }), frameBytes ({ 0x04, 0x01, 0x08, 0x01, 0x1b, 13 }));

    link.rig.instrument.storeSetting (5, 2);
    uint8_t value = 0;
    ASSERT_TRUE (getLfoKeyRetrigger (*link.output, value));
    EXPECT_EQ (value, 2) << "handed on as it came, not checked";
}

TEST (Settings, AValueAboveOneHundredTwentySevenIsNeverSent)
{
    OpenLink link;
    setSequence (7);
    // Refused values first, then a marker: the marker must be the first message to arrive.
    EXPECT_EQ (link.sentBy ([&] {
        setAftertouchResponse (*link.output, 0xff);
        setSetting (*link.output, Setting::receiveChannel, 0x80);
        setStoreSlot (*link.output, 200);
        setArpeggiatorHold (*link.output, 1);
    }),
               frameBytes ({ 0x04, 0x01, 0x07, 0x01, 0x25, 0x01 }));
    // The marker carries sequence 7, the number given to setSequence, so the three refused calls
    // used up no sequence number. Index 7 is the aftertouch response, which the get in the
    // dispatch test reads back.
    EXPECT_EQ (link.rig.instrument.storedSetting (7), 0) << "the aftertouch response is untouched";
}

TEST (Settings, AReplyWithAnotherCommandNeverEndsTheWait)
{
    SimulatorOptions options;
    // The simulator replies with a different command. The get waits out all its slices, returns
    // false and leaves value at the 0x55 it was given.
    options.wrongCommand = true;
    OpenLink link (options);
    uint8_t value = 0x55;
    EXPECT_FALSE (getNotePriority (*link.output, value));
    EXPECT_EQ (value, 0x55);
}

TEST (Settings, AnUnansweredGetFailsAndTheNextOneIsMatched)
{
    SimulatorOptions options;
    options.noReply = true;
    OpenLink link (options);
    // Index 1 is what getTransmitChannel reads. Its 9 can only come back once replies resume.
    link.rig.instrument.storeSetting (1, 9);

    uint8_t value = 0x55;
    const auto start = juce::Time::getMillisecondCounter();
    // With replySlice 20 and replySlices 25, as in ProductionTimings, a failing get waits 25 × 20
    // = 500 ms. The bound of 450 leaves 50 ms for the counter's granularity.
    EXPECT_FALSE (getTransmitChannel (*link.output, value));
    // 25 slices of 20 ms; the counter's own steps make the figure vary a little.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 450u);
    EXPECT_EQ (value, 0x55);

    // After the silent get, the next get must match its own reply. Reading the stored 9 shows it
    // did.
    link.rig.instrument.updateOptions ([] (SimulatorOptions& o) { o.noReply = false; });
    ASSERT_TRUE (getTransmitChannel (*link.output, value));
    EXPECT_EQ (value, 9);
}

TEST (Settings, ReplyMatchingLooksOnlyAtCommandAndValue)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> answers;
        bool result;
        uint8_t value;
    };
    const auto sensing = juce::MidiMessage (0xfe);
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto clock = juce::MidiMessage::midiClock();
    // Each case lists everything the peer sends in answer to the get, and value must stay 0
    // whenever result is false. 0x05 in the command position is the receive channel's set command,
    // the command its reply carries. The first case shows that maker bytes, bytes 4 and 5,
    // sequence and length are not compared.
    const Case cases[] = {
        { "any maker, bytes 4 and 5, sequence and length",
          { raw ({ 0xf0, 0x00, 0x7f, 0x7f, 0x33, 0x44, 0x77, 0x09, 0x05, 0x0c, 0xf7 }) }, true, 0x0c },
        { "a SysEx shorter than 10 bytes", { raw ({ 0xf0, 0x00, 0x22, 0x51, 0x04, 0x01, 0x00, 0x01, 0x05 }) }, false, 0 },
        { "Active Sensing, a note and a clock, then the reply",
          { sensing, note, clock, raw (frameBytes ({ 0x04, 0x01, 0x00, 0x01, 0x05, 0x03 })) }, true, 0x03 },
        { "a note alone", { note }, false, 0 },
        { "another command", { raw (frameBytes ({ 0x04, 0x01, 0x00, 0x01, 0x07, 0x03 })) }, false, 0 },
        { "a frame without a value byte: its F7 is no value", { raw (frameBytes ({ 0x04, 0x01, 0x00, 0x00, 0x05 })) },
          false, 0 },
        { "a frame without a value byte, then the reply",
          { raw (frameBytes ({ 0x04, 0x01, 0x00, 0x00, 0x05 })), raw (frameBytes ({ 0x04, 0x01, 0x00, 0x01, 0x05, 0x03 })) },
          true, 0x03 },
        { "a value byte above 7F", { raw (frameBytes ({ 0x04, 0x01, 0x00, 0x01, 0x05, 0x85 })) }, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh peer for each case, so answers from one case never reach the next.
        ScriptedPeer peer;
        peer.answers = c.answers;
        uint8_t value = 0;
        EXPECT_EQ (getReceiveChannel (*peer.output, value), c.result);
        EXPECT_EQ (value, c.value);
    }
}

TEST (Settings, ASetDispatchedDuringAGetsWaitGoesOutAtOnce)
{
    SimulatorOptions options;
    // A 200 ms reply delay keeps getAftertouchResponse waiting long enough for the callAsync below
    // to run inside its wait.
    options.replyDelayMs = 200;
    OpenLink link (options);
    link.rig.instrument.storeSetting (7, 2);

    bool setSent = false;
    // Queued on the message thread. It can run before the get returns only if the get's wait keeps
    // dispatching messages, which setSent then confirms.
    juce::MessageManager::callAsync ([&] {
        setArpeggiatorHold (*link.output, 1);
        setSent = true;
    });
    setSequence (10);
    const auto before = link.rig.instrument.receivedMessages().size();
    uint8_t value = 0;
    ASSERT_TRUE (getAftertouchResponse (*link.output, value));
    EXPECT_TRUE (setSent);
    EXPECT_EQ (value, 2);

    ASSERT_TRUE (waitUntil ([&] { return link.rig.instrument.receivedMessages().size() >= before + 2; }));
    auto received = link.rig.instrument.receivedMessages();
    // The get goes out with sequence 10 and the set made during its wait goes out with 11 straight
    // after it. The get still reads the stored 2.
    EXPECT_EQ (bytesOf (received[before]), frameBytes ({ 0x04, 0x01, 10, 0x00, 0x14 }));
    EXPECT_EQ (bytesOf (received[before + 1]), frameBytes ({ 0x04, 0x01, 11, 0x01, 0x25, 0x01 }));
}

TEST (Settings, ProductionTimings)
{
    // A default-constructed LinkTiming holds the production values. The unanswered-get test's 500
    // ms figure comes from replySlice and replySlices here.
    const LinkTiming defaults;
    EXPECT_EQ (defaults.replySlice, 20);
    EXPECT_EQ (defaults.replySlices, 25);
    EXPECT_EQ (defaults.detectionSleep, 100);
    EXPECT_EQ (defaults.connectRetryPause, 100);
    EXPECT_EQ (defaults.activeSensingLimit, 300);
    EXPECT_EQ (defaults.activeSensingJitterMargin, 300);
    EXPECT_EQ (defaults.bootLoaderWait, 5000);
    EXPECT_EQ (defaults.presetSilenceLimit, 2000);
    EXPECT_EQ (defaults.bootLoaderReplyLimit, 10000);
}
