/*
 * Tests the in-memory MIDI port system, where sources and sinks added by a test appear as named
 * inputs and outputs in the order they were added. A Recorder stands in for the program's input
 * callback. It keeps each message together with the port that delivered it and the thread it
 * arrived on, all under one mutex, because delivery comes from another thread while the test polls
 * with waitUntil. The tests cover starting and stopping an input, ports that fail to open or are
 * removed, and CombinedMidiPorts.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using testing_support::waitUntil;

namespace
{
struct Recorder : MidiInputPortCallback
{
    // Runs on the delivering thread, so all three vectors are appended under the lock and stay the
    // same length and index-aligned.
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        messages.push_back (message);
        sources.push_back (source);
        threads.push_back (std::this_thread::get_id());
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return messages.size();
    }
    std::mutex mutex;
    std::vector<juce::MidiMessage> messages;
    std::vector<MidiInputPort*> sources;
    std::vector<std::thread::id> threads;
};
} // namespace

// Input index 1 names "B" because inputs are listed in the order addSource was called.
TEST (VirtualPorts, ListInOrderAndDeliverWholeSysExOnTheInputsOwnThread)
{
    VirtualMidiPorts ports;
    auto a = ports.addSource ("A");
    auto b = ports.addSource ("B");
    std::vector<juce::MidiMessage> toSink;
    std::mutex sinkMutex;
    ports.addSink ("Out", [&] (const juce::MidiMessage& m) {
        std::lock_guard<std::mutex> lock (sinkMutex);
        toSink.push_back (m);
    });

    EXPECT_EQ (ports.getInputNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (ports.getOutputNames(), juce::StringArray ({ "Out" }));

    Recorder recorder;
    auto input = ports.openInput (1, &recorder);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getName(), "B");

    b->send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Checked with no wait, so it only shows that nothing arrived synchronously during send.
    EXPECT_EQ (recorder.count(), 0u) << "an input delivers nothing before it is started";

    input->start();
    // Each message is a SysEx of the given size, with a 0xf0 start, 0xf7 end and filler bytes
    // between, and each must arrive whole as one message.
    for (int size : { 10, 43, 48, 60 })
    {
        std::vector<uint8_t> bytes ((size_t) size, 0x22);
        bytes.front() = 0xf0;
        bytes.back() = 0xf7;
        b->send (juce::MidiMessage (bytes.data(), size, 0.0));
    }
    a->send (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)); // another port: not ours
    // Four is exactly B's SysEx messages: the note sent before start and A's note must both be
    // missing.
    ASSERT_TRUE (waitUntil ([&] { return recorder.count() == 4; }));

    // Holds the recorder's lock so the vectors cannot change while they are read.
    std::lock_guard<std::mutex> lock (recorder.mutex);
    const int sizes[] = { 10, 43, 48, 60 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (recorder.messages[i].getRawDataSize(), sizes[i]);
        EXPECT_EQ (recorder.sources[i], input.get());
        EXPECT_NE (recorder.threads[i], std::this_thread::get_id()) << "never the sender's or the message thread";
    }

    auto output = ports.openOutput (0);
    ASSERT_NE (output, nullptr);
    output->sendMessageNow (juce::MidiMessage::controllerEvent (1, 7, 100));
    std::lock_guard<std::mutex> sinkLock (sinkMutex);
    // Asserted without waiting, so the sink's function must have run before sendMessageNow
    // returned.
    ASSERT_EQ (toSink.size(), 1u);
    EXPECT_TRUE (toSink[0].isController());
}

TEST (VirtualPorts, StoppedInputsVanishingPortsAndPortsThatFailToOpen)
{
    VirtualMidiPorts ports;
    auto source = ports.addSource ("In");
    int sinkCount = 0;
    auto sink = ports.addSink ("Out", [&] (const juce::MidiMessage&) { ++sinkCount; });

    Recorder recorder;
    // While failing to open, openInput hands back nullptr instead of a port.
    source->setFailsToOpen (true);
    EXPECT_EQ (ports.openInput (0, &recorder), nullptr);
    source->setFailsToOpen (false);

    auto input = ports.openInput (0, &recorder);
    ASSERT_NE (input, nullptr);
    input->start();
    source->send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1));
    ASSERT_TRUE (waitUntil ([&] { return recorder.count() == 1; }));

    input->stop();
    // The note 62 sent while stopped must not show up after the restart: the second message
    // recorded is 64.
    source->send (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 1));
    input->start();
    source->send (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 1));
    ASSERT_TRUE (waitUntil ([&] { return recorder.count() == 2; }));
    {
        std::lock_guard<std::mutex> lock (recorder.mutex);
        EXPECT_EQ (recorder.messages[1].getNoteNumber(), 64) << "what came while stopped is lost";
    }

    // The output is opened before its sink is removed, to show that a port object outliving its
    // sink sends nowhere.
    auto output = ports.openOutput (0);
    ports.remove (source);
    ports.remove (sink);
    source->send (juce::MidiMessage::noteOn (1, 66, (juce::uint8) 1));
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 66, (juce::uint8) 1));
    EXPECT_EQ (sinkCount, 0) << "sending to a vanished port does nothing";
    EXPECT_TRUE (ports.getInputNames().isEmpty());
    // With both ports gone, index 0 is out of range for inputs and outputs alike, so both opens
    // give nullptr.
    EXPECT_EQ (ports.openInput (0, &recorder), nullptr);
    EXPECT_EQ (ports.openOutput (0), nullptr);

    // Still two: the removed source's note 66 reached no input.
    EXPECT_EQ (recorder.count(), 2u);
}

TEST (VirtualPorts, CombinedListsTheSecondSystemAfterTheFirst)
{
    VirtualMidiPorts first, second;
    first.addSource ("S1");
    auto s2 = second.addSource ("S2");
    second.addSink ("O2", nullptr);
    // Combined index 1 maps past first's single source to second's "S2". First has no sinks, so
    // output 0 is "O2" and output 1 is out of range.
    CombinedMidiPorts combined (first, second);

    EXPECT_EQ (combined.getInputNames(), juce::StringArray ({ "S1", "S2" }));
    EXPECT_EQ (combined.getOutputNames(), juce::StringArray ({ "O2" }));
    Recorder recorder;
    auto input = combined.openInput (1, &recorder);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getName(), "S2");
    EXPECT_NE (combined.openOutput (0), nullptr);
    EXPECT_EQ (combined.openOutput (1), nullptr);
}
