// The system's ports (JUCE's MidiInput and MidiOutput on the ALSA sequencer)
// through our port layer, against a second process. These need a kernel with
// the sequencer (snd-seq, snd-seq-dummy): the QEMU stage runs them
// (tests/system/run-stage.sh); ctest on a machine without sound does not.

#include "OtherUser.h"
#include "TestSupport.h"
#include "platform/MidiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

using testing_support::bytesOf;
using testing_support::waitUntil;

namespace
{
using Bytes = std::vector<uint8_t>;

// Under software emulation a process takes seconds to start: bounds are generous.
constexpr int portWaitMs = 30000;

// The echo peer in a process of its own, its ports named `name`.
class PeerProcess
{
public:
    explicit PeerProcess (juce::String portName) : name (std::move (portName))
    {
        const auto peer = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("midi-port-peer");
        started = process.start (juce::StringArray { peer.getFullPathName(), name }, 0);
    }

    ~PeerProcess() { kill(); }

    // Killed at once, as an instrument is unplugged: no chance to close its ports.
    void kill()
    {
        if (started && process.isRunning())
            process.kill();
        if (started)
            process.waitForProcessToFinish (10000);
    }

    bool isListed (SystemMidiPorts& ports) const
    {
        return ports.getInputNames().contains (name) && ports.getOutputNames().contains (name);
    }
    bool isGone (SystemMidiPorts& ports) const
    {
        return ! ports.getInputNames().contains (name) && ! ports.getOutputNames().contains (name);
    }

    const juce::String name;
    bool started = false;

private:
    juce::ChildProcess process;
};

class Collector : public MidiInputPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        messages.push_back (bytesOf (message));
        threads.insert (std::this_thread::get_id());
    }

    std::vector<Bytes> received() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }
    size_t count() const { return received().size(); }
    std::set<std::thread::id> callbackThreads() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return threads;
    }

private:
    mutable std::mutex mutex;
    std::vector<Bytes> messages;
    std::set<std::thread::id> threads;
};

// A SysEx message of `size` bytes, F0 to F7, with data that shows any reordering.
Bytes sysExOfSize (int size, uint8_t seed)
{
    Bytes bytes { 0xf0 };
    for (int i = 1; i < size - 1; ++i)
        bytes.push_back ((uint8_t) ((seed + i * 5) & 0x7f));
    bytes.push_back (0xf7);
    return bytes;
}

juce::MidiMessage messageOf (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0); }

class SystemPortsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/dev/snd/seq").exists())
            << "No ALSA sequencer here: these tests run in the QEMU stage (tests/system/run-stage.sh).";
    }

    // Starts a peer and opens both of its ports, the input started.
    void connectTo (PeerProcess& peer, Collector& collector, std::unique_ptr<MidiInputPort>& input,
                    std::unique_ptr<MidiOutputPort>& output)
    {
        ASSERT_TRUE (peer.started) << "midi-port-peer did not start";
        ASSERT_TRUE (waitUntil ([&] { return peer.isListed (ports); }, portWaitMs))
            << "the peer's ports never appeared";
        input = ports.openInput (ports.getInputNames().indexOf (peer.name), &collector);
        output = ports.openOutput (ports.getOutputNames().indexOf (peer.name));
        ASSERT_NE (input, nullptr);
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (input->getName(), peer.name);
        EXPECT_EQ (output->getName(), peer.name);
        input->start();
    }

    SystemMidiPorts ports;
};
} // namespace

TEST_F (SystemPortsTest, ListsTheKernelsAndAnotherProcesssPortsInAStableOrder)
{
    // snd-seq-dummy's port, both ways.
    EXPECT_TRUE (ports.getInputNames().contains ("Midi Through Port-0")) << ports.getInputNames().joinIntoString (", ");
    EXPECT_TRUE (ports.getOutputNames().contains ("Midi Through Port-0")) << ports.getOutputNames().joinIntoString (", ");

    PeerProcess peer ("Quarzwell Test Peer L");
    ASSERT_TRUE (peer.started);
    ASSERT_TRUE (waitUntil ([&] { return peer.isListed (ports); }, portWaitMs));
    EXPECT_EQ (ports.getInputNames(), ports.getInputNames());
    EXPECT_EQ (ports.getOutputNames(), ports.getOutputNames());

    Collector collector;
    EXPECT_EQ (ports.openInput (ports.getInputNames().size(), &collector), nullptr);
    EXPECT_EQ (ports.openInput (-1, &collector), nullptr);
    EXPECT_EQ (ports.openOutput (ports.getOutputNames().size()), nullptr);

    peer.kill();
    EXPECT_TRUE (waitUntil ([&] { return peer.isGone (ports); }, portWaitMs));
}

TEST_F (SystemPortsTest, SendsAndReceivesAcrossTwoProcessesInOrderOnThePortsThread)
{
    PeerProcess peer ("Quarzwell Test Peer E");
    Collector collector;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    connectTo (peer, collector, input, output);
    ASSERT_FALSE (HasFatalFailure());

    const std::vector<Bytes> sent { { 0x90, 0x3c, 0x64 }, { 0xb1, 0x07, 0x7f }, { 0xc2, 0x05 },
                                    { 0xe0, 0x00, 0x40 }, { 0x80, 0x3c, 0x00 }, { 0xf8 } };
    for (auto& bytes : sent)
        output->sendMessageNow (messageOf (bytes));

    ASSERT_TRUE (waitUntil ([&] { return collector.count() >= sent.size(); }, portWaitMs));
    EXPECT_EQ (collector.received(), sent);
    const auto threads = collector.callbackThreads();
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_NE (*threads.begin(), std::this_thread::get_id()) << "delivered on the test's (message) thread";
}

TEST_F (SystemPortsTest, AnInputDeliversOnlyWhileStarted)
{
    PeerProcess peer ("Quarzwell Test Peer S");
    Collector witnessCollector;
    std::unique_ptr<MidiInputPort> witness;
    std::unique_ptr<MidiOutputPort> output;
    connectTo (peer, witnessCollector, witness, output);
    ASSERT_FALSE (HasFatalFailure());

    Collector collector;
    auto input = ports.openInput (ports.getInputNames().indexOf (peer.name), &collector);
    ASSERT_NE (input, nullptr);

    // Both inputs are read in turn from one queue: once the started witness has
    // the marker, everything sent before it has reached the other input too.
    auto sendWhileQuiet = [&] (int note, int marker) {
        output->sendMessageNow (juce::MidiMessage::noteOn (1, note, (juce::uint8) 1));
        output->sendMessageNow (juce::MidiMessage::noteOn (1, marker, (juce::uint8) 1));
        const Bytes markerBytes { 0x90, (uint8_t) marker, 1 };
        return waitUntil ([&] {
            const auto got = witnessCollector.received();
            return std::find (got.begin(), got.end(), markerBytes) != got.end();
        }, portWaitMs);
    };
    auto sendWhileStarted = [&] (int note) {
        output->sendMessageNow (juce::MidiMessage::noteOn (1, note, (juce::uint8) 1));
        const Bytes noteBytes { 0x90, (uint8_t) note, 1 };
        return waitUntil ([&] {
            const auto got = collector.received();
            return std::find (got.begin(), got.end(), noteBytes) != got.end();
        }, portWaitMs);
    };

    ASSERT_TRUE (sendWhileQuiet (59, 100)); // opened, never started
    input->start();
    ASSERT_TRUE (sendWhileStarted (61));
    input->stop();
    ASSERT_TRUE (sendWhileQuiet (62, 101));
    input->start();
    ASSERT_TRUE (sendWhileStarted (63));

    for (auto& bytes : collector.received())
        EXPECT_TRUE (bytes[1] != 59 && bytes[1] != 62) << "note " << (int) bytes[1] << " came while not started";
}

TEST_F (SystemPortsTest, SysExOfTheInstrumentsSizesArrivesWhole)
{
    PeerProcess peer ("Quarzwell Test Peer X");
    Collector collector;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    connectTo (peer, collector, input, output);
    ASSERT_FALSE (HasFatalFailure());

    // A setting (10 bytes), a full packed chunk (43) and the largest frame (48),
    // with short messages between them, round after round as the program sends
    // (each round waits for its answers): every SysEx must come back as one
    // message, never split or merged.
    size_t expected = 0;
    std::vector<Bytes> sent;
    for (int round = 0; round < 50; ++round)
    {
        const std::vector<Bytes> messages { sysExOfSize (10, (uint8_t) round), { 0x90, (uint8_t) round, 0x40 },
                                            sysExOfSize (43, (uint8_t) (round + 1)),
                                            sysExOfSize (48, (uint8_t) (round + 2)), { 0xfe } };
        for (auto& bytes : messages)
        {
            output->sendMessageNow (messageOf (bytes));
            sent.push_back (bytes);
        }
        expected += messages.size();
        ASSERT_TRUE (waitUntil ([&] { return collector.count() >= expected; }, portWaitMs))
            << "round " << round << ": " << collector.count() << " of " << expected << " arrived";
    }
    const auto received = collector.received();
    ASSERT_EQ (received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ (received[i], sent[i]) << "message " << i << " (" << sent[i].size() << " bytes sent)";
}

// Detection opens every input and closes them again just before the
// instrument's input is opened: a new input must hear even when it starts
// the moment the last one has stopped.
TEST_F (SystemPortsTest, AnInputOpenedJustAfterTheLastOneClosedReceives)
{
    PeerProcess peer ("Quarzwell Test Peer R");
    Collector collector;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    connectTo (peer, collector, input, output);
    ASSERT_FALSE (HasFatalFailure());

    for (int round = 0; round < 5; ++round)
    {
        output->sendMessageNow (juce::MidiMessage::controllerEvent (1, 20, round));
        ASSERT_TRUE (waitUntil ([&] { return collector.count() == (size_t) round + 1; }, portWaitMs))
            << "round " << round << ": the reopened input heard nothing";
        input.reset();
        input = ports.openInput (ports.getInputNames().indexOf (peer.name), &collector);
        ASSERT_NE (input, nullptr);
        input->start();
    }
}

TEST_F (SystemPortsTest, APortThatDisappearsWhileOpenGoesQuietAndANewOneWorks)
{
    auto peer = std::make_unique<PeerProcess> ("Quarzwell Test Peer V");
    Collector staleCollector;
    std::unique_ptr<MidiInputPort> staleInput;
    std::unique_ptr<MidiOutputPort> staleOutput;
    connectTo (*peer, staleCollector, staleInput, staleOutput);
    ASSERT_FALSE (HasFatalFailure());
    staleOutput->sendMessageNow (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 1));
    ASSERT_TRUE (waitUntil ([&] { return staleCollector.count() == 1; }, portWaitMs));

    peer->kill();
    ASSERT_TRUE (waitUntil ([&] { return peer->isGone (ports); }, portWaitMs));

    // Sending to the vanished port neither fails loudly nor blocks.
    for (int i = 0; i < 100; ++i)
        staleOutput->sendMessageNow (messageOf (sysExOfSize (48, (uint8_t) i)));

    // The same name comes back as a new port: only freshly opened ports reach it.
    PeerProcess newPeer ("Quarzwell Test Peer V");
    Collector freshCollector;
    std::unique_ptr<MidiInputPort> freshInput;
    std::unique_ptr<MidiOutputPort> freshOutput;
    connectTo (newPeer, freshCollector, freshInput, freshOutput);
    ASSERT_FALSE (HasFatalFailure());

    staleOutput->sendMessageNow (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 1));
    freshOutput->sendMessageNow (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 1));
    ASSERT_TRUE (waitUntil ([&] { return freshCollector.count() >= 1; }, portWaitMs));
    // Both inputs share one ALSA client and one reading thread: an echo that
    // reached the stale input too would have been handled by now.
    EXPECT_EQ (freshCollector.received(), (std::vector<Bytes> { { 0x90, 42, 1 } }));
    EXPECT_EQ (staleCollector.count(), 1u);

    staleInput->stop();
    staleInput.reset();
    staleOutput.reset();
}

// The check of the MIDI system finds this sequencer; a user who may not open
// it (the node as the guest's kernel makes it, without udev's group audio) is
// told of the group.
TEST (MidiSystem, TheSequencerIsReachedAndAUserWithoutAccessIsToldWhy)
{
    const auto state = midiSystemState();
    EXPECT_TRUE (state.isReachable()) << state.sentence;

    struct stat device {};
    ASSERT_EQ (stat ("/dev/snd/seq", &device), 0);
    if (! other_user::available() || (device.st_mode & S_IROTH && device.st_mode & S_IWOTH))
        GTEST_SKIP() << "everyone may open /dev/snd/seq here, or no second user can be had";
    const other_user::ScopedFileAccess nobody;
    const auto refused = midiSystemState();
    EXPECT_EQ (refused.reach, MidiSystemState::Reach::notPermitted);
    EXPECT_TRUE (refused.sentence.contains ("sudo adduser $USER audio")) << refused.sentence;
}
