/*
 * Checks the shared updater's firmware transfer against a simulated instrument waiting in its boot
 * loader, and then that boot loader on its own. Each TransferTest case plugs in a rig whose
 * boot-loader faults come from SimulatorOptions. It starts the updater on a memory stream of the
 * image and waits for the transfer to end. It then reads back every boot-loader frame the
 * instrument received through framesReceived, which unpacks chunk payloads so the image can be
 * rebuilt and compared. Link timing is saved in SetUp and restored in TearDown, and looped cases
 * drop their ports and rig at the end of each pass so the next plugIn starts fresh.
 * SimulatedBootLoaderTest swaps the updater's input for a recorder and speaks the protocol itself.
 */
#include "TestSupport.h"

#include "device/Timing.h"
#include "firmware/LPC23XXUpdater.h"
#include "sim/FirmwareImage.h"

#include <gtest/gtest.h>

using namespace testing_support;
using HWUpdater::firmwareUpdater;

namespace
{
using Bytes = std::vector<uint8_t>;

// The generator is seeded, so a case's image is the same on every run; nextInt (256) gives 0 to
// 255, so any byte value can occur.
Bytes randomBytes (size_t size, int seed)
{
    juce::Random random (seed);
    Bytes bytes (size);
    for (auto& b : bytes)
        b = (uint8_t) random.nextInt (256);
    return bytes;
}

// A boot-loader message as the instrument received it.
struct Frame
{
    // The command comes from byte 8 and the sequence from byte 6; n is byte 7, the payload length
    // the frame declares.
    uint8_t command, sequence;
    int n;
    // bytes holds the whole message as received; payload is filled only for chunk frames (command
    // 0x03), with n bytes.
    Bytes bytes, payload;
};

std::vector<Frame> framesReceived (const SimulatedInstrument& instrument)
{
    std::vector<Frame> frames;
    for (const auto& m : instrument.receivedMessages())
    {
        const auto bytes = bytesOf (m);
        // Only messages of at least 10 bytes that open with F0 and the manufacturer ID count, so
        // clock, notes, identity requests and other SysEx are left out.
        if (bytes.size() < 10 || bytes[0] != 0xf0 || std::memcmp (bytes.data() + 1, manufacturerId, 3) != 0)
            continue;
        // The header fields are read at fixed offsets: command at 8, sequence at 6, declared
        // length at 7.
        Frame f { bytes[8], bytes[6], bytes[7], bytes, {} };
        if (f.command == 0x03)
        {
            SysExBuffer buffer;
            buffer.assign (bytes.data(), (int) bytes.size());
            f.payload.resize ((size_t) f.n);
            // The packed region starts at byte 9 and leaves out the message's last two bytes; a
            // well-formed chunk unpacks with result 0.
            EXPECT_EQ (buffer.unpackAt (f.payload.data(), f.n, 9, buffer.size() - 11), 0);
        }
        frames.push_back (f);
    }
    return frames;
}

// Chunk frames are kept in the order received with duplicates included, so a chunk that was asked
// for again appears twice.
std::vector<Frame> chunksOf (const std::vector<Frame>& frames)
{
    std::vector<Frame> chunks;
    for (const auto& f : frames)
        if (f.command == 0x03)
            chunks.push_back (f);
    return chunks;
}

// A boot-loader reply, as the instrument frames it.
juce::MidiMessage bootLoaderReply (uint8_t sequence, uint8_t status)
{
    // The reply is built as a command 0x04 frame that carries the one status byte under the given
    // sequence; the tests pass 0x00 to accept.
    SysExBuffer reply;
    reply.buildWithSequence (sequence, 0x04, &status, 1, 0x01, true);
    return juce::MidiMessage (reply.getData(), reply.size());
}

int countCommand (const std::vector<Frame>& frames, uint8_t command)
{
    return (int) std::count_if (frames.begin(), frames.end(), [command] (const Frame& f) { return f.command == command; });
}

// The simulated instrument waiting in its boot loader, with the update's
// ports open on it, as the update flow leaves them before a transfer.
class TransferTest : public ::testing::Test
{
protected:
    // The reply limit is cut to 400 so a silent boot loader fails a case quickly; the timing as it
    // was is kept for TearDown to restore.
    void SetUp() override
    {
        savedTiming = linkTiming();
        linkTiming().bootLoaderReplyLimit = 400;
    }

    void TearDown() override
    {
        // Never leave a transfer behind for the next test.
        EXPECT_TRUE (waitUntil ([] { return ! firmwareUpdater.isUpdating(); }));
        // The input is stopped before the ports and the rig are released; looped cases have
        // already done this and left them null, hence the check.
        if (input != nullptr)
            input->stop();
        input.reset();
        output.reset();
        rig.reset();
        linkTiming() = savedTiming;
    }

    // Every call replaces the rig with a new one that starts in its boot loader unless configure
    // says otherwise, and opens port 0 both ways with the updater's callback receiving input, as
    // the update flow leaves them.
    void plugIn (const std::function<void (SimulatorOptions&)>& configure = {})
    {
        SimulatorOptions options;
        options.startInBootLoader = true;
        if (configure)
            configure (options);
        rig = std::make_unique<SimulatedRig> (options);
        input = midiPorts().openInput (0, &HWUpdater::updaterCallback);
        output = midiPorts().openOutput (0);
        ASSERT_TRUE (input != nullptr && output != nullptr);
        input->start();
    }

    // Runs a whole transfer; false if it did not end in time.
    bool transfer (const Bytes& image)
    {
        // The stream is a member, so it outlives this call; the updater is handed only a pointer
        // to it.
        stream = std::make_unique<juce::MemoryInputStream> (image.data(), image.size(), false);
        // A refused start, for example while another transfer runs, counts as a failed transfer
        // here; otherwise it waits up to 30000 for the updater to stop.
        if (! firmwareUpdater.startUpdate (output.get(), stream.get()))
            return false;
        return waitUntil ([] { return ! firmwareUpdater.isUpdating(); }, 30000);
    }

    // The condition is checked against a fresh parse of everything the instrument has received,
    // each time the wait polls.
    bool instrumentReceived (const std::function<bool (const std::vector<Frame>&)>& condition)
    {
        return waitUntil ([&] { return condition (framesReceived (rig->instrument)); });
    }

    LinkTiming savedTiming;
    std::unique_ptr<SimulatedRig> rig;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    std::unique_ptr<juce::MemoryInputStream> stream;
};

TEST_F (TransferTest, ImageGoesOutAsStartChunksAndEnd)
{
    struct Case
    {
        size_t size;
        int chunks, lastChunkBytes;
    };
    // 0 bytes: start and end only. 28: one full chunk. 29: a second chunk of 1.
    // 3640: 130 chunks, so the sequence byte wraps after chunk 127.
    const Case cases[] = { { 0, 0, 0 }, { 28, 1, 28 }, { 29, 2, 1 }, { 3640, 130, 28 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("image of " + std::to_string (c.size) + " bytes");
        plugIn();
        const auto image = randomBytes (c.size, (int) c.size);
        // Before any transfer the progress reads 1.0, and after a finished transfer it reads 1.0
        // again.
        EXPECT_EQ (firmwareUpdater.getProgress(), 1.0);
        ASSERT_TRUE (transfer (image));
        EXPECT_FALSE (firmwareUpdater.hasFailed());
        EXPECT_EQ (firmwareUpdater.getProgress(), 1.0);

        // The thread does not wait for an answer to the end message; the
        // instrument gets it a moment later on its own thread.
        ASSERT_TRUE (instrumentReceived ([] (auto& f) { return ! f.empty() && f.back().command == 0x02; }));
        const auto frames = framesReceived (rig->instrument);
        // The start frame, the chunks, then the end frame: a 29-byte image gives 4 frames, an
        // empty one gives 2.
        ASSERT_EQ ((int) frames.size(), c.chunks + 2);

        // The start frame has sequence 0, no payload and command 0x01; the end frame takes the
        // sequence after the last chunk, so 3640 bytes end with (130 + 1) % 128 = 3 and an empty
        // image ends with 1.
        EXPECT_EQ (frames.front().bytes, frameBytes ({ 0x04, 0x01, 0x00, 0x00, 0x01 }));
        EXPECT_EQ (frames.back().bytes, frameBytes ({ 0x04, 0x01, (uint8_t) ((c.chunks + 1) % 128), 0x00, 0x02 }));

        Bytes received;
        for (int k = 1; k <= c.chunks; ++k)
        {
            const auto& chunk = frames[(size_t) k];
            ASSERT_EQ (chunk.command, 0x03);
            EXPECT_EQ (chunk.sequence, k % 128) << "chunk " << k;
            // Every chunk but the last carries 28 bytes and the last carries the rest: 1 for a
            // 29-byte image, 28 for 3640.
            const int n = k == c.chunks ? c.lastChunkBytes : 28;
            EXPECT_EQ (chunk.n, n);
            // The frame length is 11 bytes of framing plus the packed size of its n payload bytes.
            EXPECT_EQ ((int) chunk.bytes.size(), 11 + packedSize (n));
            EXPECT_EQ (chunk.bytes[5], 0x01);
            received.insert (received.end(), chunk.payload.begin(), chunk.payload.end());
        }
        EXPECT_EQ (received, image);
        // Chunk k sits at index k, so index 127 is chunk 127 with sequence 127, and index 128 is
        // chunk 128, whose sequence wraps to 0.
        if (c.chunks >= 128)
        {
            EXPECT_EQ (frames[127].sequence, 127);
            EXPECT_EQ (frames[128].sequence, 0);
        }

        // The ports and the rig are dropped so the next case's plugIn opens fresh ones, and
        // TearDown finds them null.
        input->stop();
        input.reset();
        output.reset();
        rig.reset();
    }
}

TEST_F (TransferTest, ValidImageIsInstalled)
{
    plugIn ([] (SimulatorOptions& o) { o.version[0] = 1, o.version[1] = 0, o.version[2] = 0, o.version[3] = 7; });
    const uint8_t version[4] = { 1, 1, 3, 9 };
    const auto code = randomBytes (1000, 7);
    const auto image = FirmwareImage::make (version, code.data(), code.size());
    const auto* p = static_cast<const uint8_t*> (image.getData());
    ASSERT_TRUE (transfer (Bytes (p, p + image.getSize())));

    ASSERT_TRUE (waitUntil ([&] { return ! rig->instrument.isInBootLoader(); }));
    EXPECT_EQ (rig->instrument.firmwareVersion(), (std::array<uint8_t, 4> { 1, 1, 3, 9 }));
}

TEST_F (TransferTest, SendAgainRepeatsTheChunkAndItsProgress)
{
    // Chunk 2 of 4 is asked for again once; the boot loader then falls silent,
    // so the transfer rests with chunk 2 sent twice.
    plugIn ([] (SimulatorOptions& o) {
        o.bootLoader.faultMessage = 2;
        o.bootLoader.sendAgain = 1;
        o.bootLoader.stopAfter = 3; // start, chunk 1, chunk 2's send-again
    });
    linkTiming().bootLoaderReplyLimit = 60000; // the transfer waits while we look
    const auto image = randomBytes (4 * 28, 3);
    stream = std::make_unique<juce::MemoryInputStream> (image.data(), image.size(), false);
    ASSERT_TRUE (firmwareUpdater.startUpdate (output.get(), stream.get()));

    // Three chunk frames: chunk 1, chunk 2, and chunk 2 once more after the send-again.
    ASSERT_TRUE (instrumentReceived ([] (auto& f) { return chunksOf (f).size() == 3; }));
    const auto chunks = chunksOf (framesReceived (rig->instrument));
    EXPECT_EQ (chunks[1].bytes, chunks[2].bytes); // byte for byte, the same sequence byte
    EXPECT_EQ (chunks[2].sequence, 2);
    EXPECT_TRUE (firmwareUpdater.isUpdating());
    // The count goes down right after the send: wait for it.
    EXPECT_TRUE (waitUntil ([] { return firmwareUpdater.getProgress() == 2.0 / 4.0; })) << firmwareUpdater.getProgress();

    // A second transfer can't start while this one runs, and sends nothing.
    juce::MemoryInputStream other (image.data(), image.size(), false);
    EXPECT_FALSE (firmwareUpdater.startUpdate (output.get(), &other));

    // The boot loader takes chunk 2 after all: the transfer goes on to its end.
    rig->instrument.updateOptions ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = -1; });
    // The reply goes straight into the updater's callback as an acceptance of sequence 2;
    // stopAfter is cleared first so the simulator answers chunks 3 and 4 itself.
    HWUpdater::updaterCallback.handleIncomingMidiMessage (nullptr, bootLoaderReply (2, 0x00));
    ASSERT_TRUE (waitUntil ([] { return ! firmwareUpdater.isUpdating(); }));
    EXPECT_FALSE (firmwareUpdater.hasFailed());
    const auto frames = framesReceived (rig->instrument);
    // One start and five chunk frames, 1, 2, 2, 3 and 4, with chunk 2 counted twice.
    EXPECT_EQ (countCommand (frames, 0x01), 1);
    EXPECT_EQ (chunksOf (frames).size(), 5u);
}

TEST_F (TransferTest, SendAgainAnswers)
{
    struct Case
    {
        const char* name;
        // faultMessage chooses the troubled message: 0 is the start, any other value is that
        // chunk's sequence; sendAgain and garbled count the replies that ask again or arrive cut
        // short, so 16 of them mean 17 sends.
        int faultMessage, sendAgain, garbled;
        bool completes;
        int startsSent, timesFaultChunkSent;
    };
    // A reply cut short may have been a lost send-again: it counts as one.
    const Case cases[] = {
        { "start asked for again", 0, 2, 0, true, 3, 1 },
        { "sixteen times: taken at last", 2, 16, 0, true, 1, 17 },
        { "seventeen times: given up", 2, 17, 0, false, 1, 17 },
        { "a reply cut short", 2, 0, 1, true, 1, 2 },
        { "cut short, then asked for again: sixteen in all", 2, 8, 8, true, 1, 17 },
        { "seventeen replies cut short: given up", 2, 0, 17, false, 1, 17 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugIn ([&] (SimulatorOptions& o) {
            o.bootLoader.faultMessage = c.faultMessage;
            o.bootLoader.sendAgain = c.sendAgain;
            o.bootLoader.garbled = c.garbled;
        });
        const auto image = randomBytes (3 * 28, 11);
        ASSERT_TRUE (transfer (image));
        EXPECT_EQ (firmwareUpdater.hasFailed(), ! c.completes);
        if (! c.completes)
        {
            // A transfer that gives up reports refused, together with the number of the message
            // that was asked for too often.
            EXPECT_EQ (firmwareUpdater.getFailure(), LPC23XXUpdater::Failure::refused);
            EXPECT_EQ (firmwareUpdater.getFailedMessage(), c.faultMessage);
        }
        else
        {
            // The end message reaches the instrument's thread a moment after the transfer has ended.
            ASSERT_TRUE (instrumentReceived ([] (auto& f) { return ! f.empty() && f.back().command == 0x02; }));
        }

        const auto frames = framesReceived (rig->instrument);
        EXPECT_EQ (countCommand (frames, 0x01), c.startsSent);
        // When the start is the troubled message, chunk 1 is still counted and expected to go out
        // exactly once.
        const int faultChunk = c.faultMessage == 0 ? 1 : c.faultMessage;
        const auto chunks = chunksOf (frames);
        EXPECT_EQ (std::count_if (chunks.begin(), chunks.end(),
                                  [&] (const Frame& f) { return f.sequence == faultChunk; }),
                   c.timesFaultChunkSent);
        EXPECT_EQ (countCommand (frames, 0x02), c.completes ? 1 : 0);
        if (c.completes)
        {
            Bytes received;
            // 0xff is never a sequence, since they run 0 to 127, so the first chunk is always
            // kept; a repeat of the same sequence in a row is a sent-again copy and is dropped.
            uint8_t lastSequence = 0xff;
            for (const auto& chunk : chunks)
                if (chunk.sequence != lastSequence)
                {
                    received.insert (received.end(), chunk.payload.begin(), chunk.payload.end());
                    lastSequence = chunk.sequence;
                }
            EXPECT_EQ (received, image);
        }
        input->stop();
        input.reset();
        output.reset();
        rig.reset();
    }
}

TEST_F (TransferTest, StrayMessagesDoNotDisturbTheTransfer)
{
    struct Case
    {
        const char* name;
        std::function<void (SimulatorOptions&)> fault;
    };
    const Case cases[] = {
        // Send-again answers carrying another, and an older, sequence number:
        // taken, they would make chunk 3 go twice.
        { "replies out of turn", [] (SimulatorOptions& o) { o.bootLoader.strayReplies = true, o.bootLoader.faultMessage = 3; } },
        { "clock, notes and other SysEx", [] (SimulatorOptions& o) { o.noise = true; } },
        { "oversized SysEx", [] (SimulatorOptions& o) { o.oversize = true; } },
        { "FD and an empty reply", [] (SimulatorOptions& o) { o.bootLoader.fdStatus = true; } },
        { "late replies", [] (SimulatorOptions& o) { o.replyDelayMs = 30; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugIn (c.fault);
        // 143 bytes make 5 full chunks and one of 3, so six chunks and eight frames with the start
        // and the end.
        const auto image = randomBytes (5 * 28 + 3, 5);
        ASSERT_TRUE (transfer (image));
        EXPECT_FALSE (firmwareUpdater.hasFailed());
        ASSERT_TRUE (instrumentReceived ([] (auto& f) { return ! f.empty() && f.back().command == 0x02; }));

        const auto frames = framesReceived (rig->instrument);
        ASSERT_EQ (frames.size(), 8u); // each message once, none again
        Bytes received;
        for (const auto& chunk : chunksOf (frames))
            received.insert (received.end(), chunk.payload.begin(), chunk.payload.end());
        EXPECT_EQ (received, image);

        input->stop();
        input.reset();
        output.reset();
        rig.reset();
    }
}

TEST_F (TransferTest, SilentBootLoaderEndsTheTransferAsFailed)
{
    // Silent from the start, and silent after a few chunks.
    for (int answers : { 0, 3 })
    {
        SCOPED_TRACE (answers);
        plugIn ([&] (SimulatorOptions& o) { o.bootLoader.stopAfter = answers; });
        // stopAfter 0 leaves the start unanswered; stopAfter 3 answers the start and chunks 1 and
        // 2, so chunk 3 goes out and is never answered.
        ASSERT_TRUE (transfer (randomBytes (10 * 28, 1)));
        EXPECT_EQ (firmwareUpdater.getFailure(), LPC23XXUpdater::Failure::silent);
        EXPECT_EQ (firmwareUpdater.getFailedMessage(), answers); // the start, or the chunk that went unanswered
        // After a failed transfer the progress is back at 1.0, as when idle.
        EXPECT_EQ (firmwareUpdater.getProgress(), 1.0);
        const auto frames = framesReceived (rig->instrument);
        EXPECT_EQ ((int) chunksOf (frames).size(), answers);
        EXPECT_EQ (countCommand (frames, 0x02), 0);

        // The boot loader still waits: the same image goes through when it answers again.
        rig->instrument.updateOptions ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = -1; });
        ASSERT_TRUE (transfer (randomBytes (10 * 28, 1)));
        EXPECT_FALSE (firmwareUpdater.hasFailed());
        input->stop();
        input.reset();
        output.reset();
        rig.reset();
    }
}

TEST_F (TransferTest, RepliesThatCannotBeOursAreIgnored)
{
    plugIn ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = 1; }); // answers the start only
    linkTiming().bootLoaderReplyLimit = 60000;
    const auto image = randomBytes (3 * 28, 9);
    stream = std::make_unique<juce::MemoryInputStream> (image.data(), image.size(), false);
    ASSERT_TRUE (firmwareUpdater.startUpdate (output.get(), stream.get()));
    // The boot loader answers only the start, so the updater sends chunk 1 and then waits, showing
    // 1/3.
    ASSERT_TRUE (instrumentReceived ([] (auto& f) { return chunksOf (f).size() == 1; }));
    EXPECT_TRUE (waitUntil ([] { return firmwareUpdater.getProgress() == 1.0 / 3.0; })) << firmwareUpdater.getProgress();

    // The reply is built from F0, the manufacturer ID, 04, 01 and sequence 1, then the given bytes
    // from the length byte on, then F7.
    auto replyTo1 = [] (Bytes afterCommand) {
        Bytes bytes { 0xf0, manufacturerId[0], manufacturerId[1], manufacturerId[2], 0x04, 0x01, 0x01 };
        bytes.insert (bytes.end(), afterCommand.begin(), afterCommand.end());
        bytes.push_back (0xf7);
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    };
    // Accepting (status 00) replies to chunk 1 that are no replies of this boot loader.
    Bytes tooLong { 0x01, 0x04, 0x00 };
    tooLong.resize (41, 0x00); // 49 bytes in all
    // Each of these claims status 00 for chunk 1; had any been taken, the empty reply below would
    // count as a second acceptance and chunk 3 would also go out.
    const juce::MidiMessage ignored[] = {
        replyTo1 (tooLong),
        replyTo1 ({ 29, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 }), // more payload than a chunk
        replyTo1 ({ 0x01, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 }), // another command
    };
    for (const auto& m : ignored)
        HWUpdater::updaterCallback.handleIncomingMidiMessage (nullptr, m);

    // An empty reply is accepted: chunk 2 goes out. (It is also the proof
    // that the messages above had their chance to do harm.)
    HWUpdater::updaterCallback.handleIncomingMidiMessage (nullptr, replyTo1 ({ 0x00, 0x04 }));
    ASSERT_TRUE (instrumentReceived ([] (auto& f) { return chunksOf (f).size() == 2; }));
    // Any late effect gets 50 of the message loop to show before the count is checked: still two
    // chunks, the last with sequence 2.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (chunksOf (framesReceived (rig->instrument)).size(), 2u);
    EXPECT_EQ (chunksOf (framesReceived (rig->instrument)).back().sequence, 2);

    rig->instrument.updateOptions ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = -1; });
    // Accepting chunk 2 lets the simulator, now answering again, carry the transfer to its end.
    HWUpdater::updaterCallback.handleIncomingMidiMessage (nullptr, bootLoaderReply (2, 0x00));
    ASSERT_TRUE (waitUntil ([] { return ! firmwareUpdater.isUpdating(); }));
    EXPECT_FALSE (firmwareUpdater.hasFailed());
}

TEST_F (TransferTest, RepliesThatCannotBeDecodedAskForTheChunkAgain)
{
    // Each an FF or 00 status whose decoding fails: taken as accepted, the
    // chunk would be skipped and leave a hole in the image.
    struct Case
    {
        const char* name;
        Bytes afterCommand; // checksum and groups
    };
    const Case cases[] = {
        { "length 1, no groups", { 0x7f } },
        { "a group cut short", { 0x7f, 0x7f, 0x00, 0x00 } },
        { "a group byte with its top bit set", { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugIn ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = 1; }); // answers the start only
        linkTiming().bootLoaderReplyLimit = 60000;
        const auto image = randomBytes (3 * 28, 9);
        stream = std::make_unique<juce::MemoryInputStream> (image.data(), image.size(), false);
        ASSERT_TRUE (firmwareUpdater.startUpdate (output.get(), stream.get()));
        ASSERT_TRUE (instrumentReceived ([] (auto& f) { return chunksOf (f).size() == 1; }));

        // The header runs up to command 0x04 with sequence 1 and length byte 1; the case's bytes
        // follow as the checksum and packed groups.
        Bytes reply { 0xf0, manufacturerId[0], manufacturerId[1], manufacturerId[2], 0x04, 0x01, 0x01, 0x01, 0x04 };
        reply.insert (reply.end(), c.afterCommand.begin(), c.afterCommand.end());
        reply.push_back (0xf7);
        HWUpdater::updaterCallback.handleIncomingMidiMessage (nullptr, juce::MidiMessage (reply.data(), (int) reply.size()));

        // (The boot loader acknowledges a chunk it already holds, so chunk 2 may follow.)
        ASSERT_TRUE (instrumentReceived ([] (auto& f) { return chunksOf (f).size() >= 2; }));
        const auto chunks = chunksOf (framesReceived (rig->instrument));
        // The reply is taken as a send-again, so chunk 1 goes out again byte for byte, sequence
        // included.
        EXPECT_EQ (chunks[1].bytes, chunks[0].bytes); // chunk 1 again, not chunk 2
        EXPECT_TRUE (firmwareUpdater.isUpdating());

        // interrupt ends a transfer that would otherwise wait out the long reply limit, and it
        // reports interrupted.
        firmwareUpdater.interrupt();
        ASSERT_TRUE (waitUntil ([] { return ! firmwareUpdater.isUpdating(); }));
        EXPECT_EQ (firmwareUpdater.getFailure(), LPC23XXUpdater::Failure::interrupted);
        input->stop();
        input.reset();
        output.reset();
        rig.reset();
    }
}

//==============================================================================
// The simulated boot loader on its own, driven byte by byte.
class SimulatedBootLoaderTest : public TransferTest
{
protected:
    // Collects the raw bytes of every message the port delivers; the port may call from its own
    // thread, so the list is guarded by the mutex and handed out as a copy.
    struct Recorder : MidiInputPortCallback
    {
        void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& m) override
        {
            std::lock_guard<std::mutex> lock (mutex);
            messages.push_back (bytesOf (m));
        }
        std::vector<Bytes> snapshot()
        {
            std::lock_guard<std::mutex> lock (mutex);
            return messages;
        }
        std::mutex mutex;
        std::vector<Bytes> messages;
    };

    // plugIn opens the updater's ports on a rig in its boot loader; the updater's input is then
    // stopped and replaced by one on the same port that feeds the recorder, so replies reach the
    // test and not the updater.
    void SetUp() override
    {
        TransferTest::SetUp();
        plugIn();
        input->stop();
        input = midiPorts().openInput (0, &recorder);
        input->start();
    }

    // Sends a message and returns the boot loader's status for it.
    int exchange (uint8_t sequence, uint8_t command, const Bytes& payload = {}, bool damage = false)
    {
        SysExBuffer message;
        message.buildWithSequence (sequence, command, payload.data(), (int) payload.size(), 0x01, command == 0x03);
        if (damage)
            message.data[9] ^= 0x01; // the checksum
        // The count taken before sending lets the wait notice the one new reply; -1000 means none
        // came in time, a value no status can take.
        const size_t before = recorder.snapshot().size();
        sendSysEx (*output, message);
        if (! waitUntil ([&] { return recorder.snapshot().size() > before; }))
            return -1000;
        const auto reply = recorder.snapshot().back();
        EXPECT_EQ (reply[6], sequence);
        EXPECT_EQ (reply[8], 0x04);
        // The status is split across the packed reply: byte 10 holds its seven high bits and the
        // low bit of byte 17 its lowest, so 0xFE comes back from 7F and 0, and 0x00 from 0 and 0.
        return reply[10] << 1 | (reply[17] & 1);
    }

    Recorder recorder;
};

TEST_F (SimulatedBootLoaderTest, TakesAnImageAndInstallsIt)
{
    const uint8_t version[4] = { 2, 0, 0, 1 };
    const auto code = randomBytes (100, 4);
    const auto block = FirmwareImage::make (version, code.data(), code.size());
    const auto* p = static_cast<const uint8_t*> (block.getData());
    const Bytes image (p, p + block.getSize());

    EXPECT_EQ (exchange (0, 0x01), 0x00);
    uint8_t sequence = 1;
    // Chunks are 28 bytes with sequences counting up from 1; the last chunk holds whatever
    // remains.
    for (size_t offset = 0; offset < image.size(); offset += 28, ++sequence)
    {
        const Bytes chunk (image.begin() + (long) offset, image.begin() + (long) std::min (offset + 28, image.size()));
        // Chunk 2 is first sent with its checksum damaged and then sent whole under the same
        // sequence.
        if (offset == 28)
        {
            EXPECT_EQ (exchange (sequence, 0x03, chunk, true), 0xfe); // a damaged chunk is asked for again
        }
        EXPECT_EQ (exchange (sequence, 0x03, chunk), 0x00);
    }
    SysExBuffer end;
    end.buildWithSequence (sequence, 0x02, nullptr, 0, 0x01, false);
    // No reply is awaited for the end message; the test waits instead for the instrument to leave
    // its boot loader with the new version.
    sendSysEx (*output, end);

    ASSERT_TRUE (waitUntil ([&] { return ! rig->instrument.isInBootLoader(); }));
    EXPECT_EQ (rig->instrument.firmwareVersion(), (std::array<uint8_t, 4> { 2, 0, 0, 1 }));
}

TEST_F (SimulatedBootLoaderTest, RefusesADamagedImage)
{
    const uint8_t version[4] = { 2, 0, 0, 1 };
    const auto code = randomBytes (40, 4);
    auto block = FirmwareImage::make (version, code.data(), code.size());
    static_cast<uint8_t*> (block.getData())[30] ^= 0x40; // one bit of the code
    const auto* p = static_cast<const uint8_t*> (block.getData());

    EXPECT_EQ (exchange (0, 0x01), 0x00);
    // Both chunks are accepted, 28 bytes and then the rest: the flipped bit inside the code only
    // shows once the end message makes the boot loader check the whole image.
    EXPECT_EQ (exchange (1, 0x03, Bytes (p, p + 28)), 0x00);
    EXPECT_EQ (exchange (2, 0x03, Bytes (p + 28, p + block.getSize())), 0x00);
    SysExBuffer end;
    end.buildWithSequence (3, 0x02, nullptr, 0, 0x01, false);
    sendSysEx (*output, end);

    // It stays in its boot loader with its old firmware, still answering.
    EXPECT_EQ (exchange (0, 0x01), 0x00);
    EXPECT_TRUE (rig->instrument.isInBootLoader());
    EXPECT_EQ (rig->instrument.firmwareVersion(), (std::array<uint8_t, 4> { 1, 0, 2, 1 }));
}

TEST (SimulatedBootLoaderOptions, ParseAndNameTheBadOne)
{
    SimulatorOptions options;
    juce::String error;
    // The options are comma-separated; bl-stray-replies and bl-fd are flags written without a
    // value.
    ASSERT_TRUE (SimulatorOptions::parse ("boot-late=4,bl-stop-after=9,bl-fault-chunk=0,bl-send-again=17,"
                                          "bl-garbled=3,bl-stray-replies,bl-fd",
                                          options, error))
        << error;
    EXPECT_EQ (options.bootLoader.lateStart, 4);
    EXPECT_EQ (options.bootLoader.stopAfter, 9);
    EXPECT_EQ (options.bootLoader.faultMessage, 0);
    EXPECT_EQ (options.bootLoader.sendAgain, 17);
    EXPECT_EQ (options.bootLoader.garbled, 3);
    EXPECT_TRUE (options.bootLoader.strayReplies && options.bootLoader.fdStatus);

    // A value that isn't a number, a value given to a flag, and an unknown name each fail, and the
    // error names the option before any '='.
    for (const char* bad : { "bl-send-again=many", "bl-fd=1", "bl-colour" })
    {
        SCOPED_TRACE (bad);
        EXPECT_FALSE (SimulatorOptions::parse (bad, options, error));
        EXPECT_TRUE (error.contains (juce::String (bad).upToFirstOccurrenceOf ("=", false, false))) << error;
    }
}
} // namespace
