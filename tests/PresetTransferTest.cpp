#include "PresetTestSupport.h"

#include "device/Settings.h"
#include "presets/PresetFiles.h"

#include <thread>

using namespace preset_testing;

namespace
{
std::vector<uint8_t> sequencesOf (const std::vector<std::vector<uint8_t>>& messages)
{
    std::vector<uint8_t> sequences;
    for (auto& m : messages)
        sequences.push_back (m[6]);
    return sequences;
}

std::vector<std::vector<uint8_t>> withCommand (const std::vector<std::vector<uint8_t>>& messages, uint8_t command)
{
    std::vector<std::vector<uint8_t>> found;
    for (auto& m : messages)
        if (m[8] == command)
            found.push_back (m);
    return found;
}

// The acknowledgements the program sent in a reception: their codes.
std::vector<uint8_t> acknowledgementCodes (const PresetLink& link)
{
    std::vector<uint8_t> codes;
    for (auto& m : withCommand (link.presetMessagesReceived(), PresetCommand::acknowledge))
    {
        const auto payload = unpackedPayload (m);
        codes.push_back (payload.empty() ? 0xee : payload[0]);
    }
    return codes;
}

// An acknowledgement as the instrument words it.
juce::MidiMessage acknowledgement (uint8_t sequence, uint8_t code)
{
    SysExBuffer buffer;
    buffer.buildWithSequence (sequence, PresetCommand::acknowledge, &code, 1, 0x01, true);
    return juce::MidiMessage (buffer.getData(), buffer.size(), 0.0);
}

void fill (Preset& preset, const PresetSlots::Preset& bytes)
{
    preset.getBlock().replaceAll (bytes.data(), bytes.size());
}
} // namespace

TEST (PresetTiming, TwoSecondsOfSilenceFailATransfer)
{
    EXPECT_EQ (LinkTiming {}.presetSilenceLimit, 2000);
}

//==============================================================================
TEST (PresetSending, StartThenFivePacketsOfSixteenAndALastOfSeven)
{
    PresetLink link;
    const auto bytes = patternPreset (17);
    Preset preset;
    fill (preset, bytes);

    EXPECT_TRUE (preset.sendToInstrument (*link.output));

    const auto sent = link.presetMessagesReceived();
    ASSERT_EQ (sent.size(), 7u);
    EXPECT_EQ (sent[0], frameBytes ({ 0x04, 0x01, 0x00, 0x00, 0x15 }));
    std::vector<uint8_t> carried;
    for (int k = 1; k <= 6; ++k)
    {
        SCOPED_TRACE (k);
        const auto& packet = sent[(size_t) k];
        EXPECT_EQ (packet[6], k);
        EXPECT_EQ (packet[7], k < 6 ? 0x10 : 0x07);
        EXPECT_EQ (packet[8], k < 6 ? 0x16 : 0x17);
        const auto payload = unpackedPayload (packet);
        carried.insert (carried.end(), payload.begin(), payload.end());
    }
    EXPECT_EQ (carried, bytesOf (bytes));
    // Seven acknowledgements came back, one for each message.
    int acknowledgements = 0;
    for (auto& m : link.rig.instrument.sentMessages())
        acknowledgements += bytesOf (m)[8] == PresetCommand::acknowledge ? 1 : 0;
    EXPECT_EQ (acknowledgements, 7);
    EXPECT_FALSE (preset.isTransferring());
}

// The numbers of a run: `from` to `to`, with `times` copies of `repeated`.
std::vector<uint8_t> sequenceRun (uint8_t repeated, int times, uint8_t to)
{
    std::vector<uint8_t> run;
    for (uint8_t s = 0; s < repeated; ++s)
        run.push_back (s);
    run.insert (run.end(), (size_t) times, repeated);
    for (int s = repeated + 1; s <= to; ++s)
        run.push_back ((uint8_t) s);
    return run;
}

TEST (PresetSending, AnswersOfTheInstrument)
{
    using Failure = PresetTransferFailure;
    struct Case
    {
        const char* faults;
        std::vector<uint8_t> sequencesSent;
        bool result;
        Failure failure = Failure::none;
    };
    const Case cases[] = {
        // Sixteen send-agains to one message are taken; the seventeenth fails the upload.
        { "preset-send-again=16,preset-fault-at=3", sequenceRun (3, 17, 6), true },
        { "preset-endless-send-again,preset-fault-at=3", sequenceRun (3, 17, 3), false, Failure::sentAgainTooOften },
        { "preset-endless-send-again,preset-fault-at=0", sequenceRun (0, 17, 0), false, Failure::sentAgainTooOften },
        { "preset-endless-send-again,preset-fault-at=6", sequenceRun (6, 17, 6), false, Failure::sentAgainTooOften },
        // FF: the same packet again with its number; the count left is unchanged.
        { "preset-send-again=1,preset-fault-at=3", { 0, 1, 2, 3, 3, 4, 5, 6 }, true },
        // FF before any data packet: the start goes again.
        { "preset-send-again=2,preset-fault-at=0", { 0, 0, 0, 1, 2, 3, 4, 5, 6 }, true },
        // An FD with the wrong number is no acknowledgement; the right one after it is.
        { "preset-wrong-sequence,preset-fault-at=2", { 0, 1, 2, 3, 4, 5, 6 }, true },
        { "preset-wrong-sequence,preset-fault-at=0", { 0, 1, 2, 3, 4, 5, 6 }, true },
        // Acknowledgements without a code take the packet.
        { "preset-bare-ack", { 0, 1, 2, 3, 4, 5, 6 }, true },
        // Notes, an unrelated SysEx and a 60-byte one before every answer.
        { "noise,oversize", { 0, 1, 2, 3, 4, 5, 6 }, true },
        { "preset-fd,preset-fault-at=2", { 0, 1, 2 }, false, Failure::refused },
        { "preset-fd,preset-fault-at=0", { 0 }, false, Failure::refused },
        { "preset-no-answer", { 0 }, false, Failure::silence },
        { "preset-silence,preset-fault-at=4", { 0, 1, 2, 3, 4 }, false, Failure::silence },
    };
    ScopedSilenceLimit shortSilence (400);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.faults);
        PresetLink link (c.faults);
        Preset preset;
        fill (preset, patternPreset (3));

        EXPECT_EQ (preset.sendToInstrument (*link.output), c.result);
        EXPECT_EQ (preset.failure(), c.failure);
        link.waitForArrivals();
        EXPECT_EQ (sequencesOf (link.presetMessagesReceived()), c.sequencesSent);
        if (c.result)
        {
            EXPECT_EQ (link.presetMessagesReceived().back()[8], PresetCommand::lastPacket);
        }
    }
}

TEST (PresetSending, AResendKeepsItsBytesAndTheUploadIsStoredWhole)
{
    PresetLink link ("preset-send-again=3,preset-fault-at=6");
    const auto bytes = patternPreset (99);
    Preset preset;
    fill (preset, bytes);
    ASSERT_TRUE (preset.sendToInstrument (*link.output));

    const auto lasts = withCommand (link.presetMessagesReceived(), PresetCommand::lastPacket);
    ASSERT_EQ (lasts.size(), 4u);
    for (auto& copy : lasts)
        EXPECT_EQ (copy, lasts[0]);

    setStoreSlot (*link.output, 9);
    EXPECT_TRUE (waitUntil ([&] { return link.rig.instrument.presetInSlot (9) == bytes; }));
}

//==============================================================================
TEST (PresetReceiving, AnswersTheStartWithItsNumberAndCountsOn)
{
    PresetLink link;
    link.rig.instrument.setNextSequence (40);
    setDumpSlot (*link.output, 4);
    Preset preset;

    ASSERT_TRUE (preset.receiveFromInstrument (*link.output));
    EXPECT_EQ (bytesOf (preset.getBlock()), bytesOf (link.rig.instrument.presetInSlot (4)));
    link.waitForArrivals();

    const auto received = link.presetMessagesReceived();
    ASSERT_EQ (received.size(), 7u); // 1A, 19, and the acknowledgements of start and four packets
    EXPECT_EQ (received[0][8], 0x1a);
    EXPECT_EQ (received[1], frameBytes ({ 0x04, 0x01, (uint8_t) ((received[0][6] + 1) & 0x7f), 0x00, 0x19 }));
    EXPECT_EQ (received[2], frameBytes ({ 0x04, 0x01, 40, 0x01, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (received[3][6], 41);
    EXPECT_EQ (acknowledgementCodes (link), (std::vector<uint8_t> { 0, 0, 0, 0, 0 }));
}

// `times` acknowledgements of `code`, then the `rest`.
std::vector<uint8_t> codes (int times, uint8_t code, std::vector<uint8_t> rest = {})
{
    std::vector<uint8_t> all ((size_t) times, code);
    all.insert (all.end(), rest.begin(), rest.end());
    return all;
}

TEST (PresetReceiving, WhatTheInstrumentSends)
{
    using Failure = PresetTransferFailure;
    struct Case
    {
        const char* faults;
        bool result;
        std::vector<uint8_t> acknowledgements;
        int bytesKept;
        Failure failure = Failure::none;
    };
    std::vector<uint8_t> sixteenDamaged = codes (16, 0xff, { 0xfd });
    const Case cases[] = {
        // Sixteen damaged packets or restarts in a dump are taken; one more ends it with FD.
        { "preset-endless-bad-packet,preset-fault-at=4", false, codes (4, 0, sixteenDamaged), 84,
          Failure::restartedTooOften },
        { "preset-endless-bad-packet,preset-fault-at=1", false, codes (1, 0, sixteenDamaged), 0,
          Failure::restartedTooOften },
        // A dump that begins again is taken from its start again: start and one packet, 16 times over.
        { "preset-restart=16,preset-fault-at=2", true, codes (37, 0), 87 },
        { "preset-restart=17,preset-fault-at=2", false, codes (34, 0, { 0xfd }), 28, Failure::restartedTooOften },
        { "preset-endless-restart,preset-fault-at=1", false, codes (17, 0, { 0xfd }), 0, Failure::restartedTooOften },
        // An empty last packet ends a dump that holds a whole preset; it is answered FD, as every empty packet.
        { "preset-empty-last", true, codes (5, 0, { 0xfd }), 87 },
        { "preset-empty-last,preset-dump-size=56", false, codes (3, 0, { 0xfd }), 56, Failure::emptyLastPacket },
        // A bad checksum is answered FF and its bytes are not kept; the copy that follows is.
        { "preset-bad-checksum,preset-fault-at=2", true, { 0, 0, 0xff, 0, 0, 0 }, 87 },
        { "preset-bad-checksum,preset-fault-at=4", true, { 0, 0, 0, 0, 0xff, 0 }, 87 },
        // Longer than a buffer, or announcing more than 28 bytes: ignored, unanswered.
        { "oversize", true, { 0, 0, 0, 0, 0 }, 87 },
        { "preset-overlong-packet,preset-fault-at=3", true, { 0, 0, 0, 0, 0 }, 87 },
        { "noise", true, { 0, 0, 0, 0, 0 }, 87 },
        // 17 ends the reception, short or not.
        { "preset-dump-size=50", true, { 0, 0, 0 }, 50 },
        // More than a preset: the packet that would overflow gets FD, and the reception fails.
        { "preset-dump-size=100", false, { 0, 0, 0, 0, 0xfd }, 84, Failure::tooLong },
        { "preset-silence,preset-fault-at=2", false, { 0, 0 }, 28, Failure::silence },
        { "preset-no-answer", false, {}, 0, Failure::silence },
    };
    ScopedSilenceLimit shortSilence (400);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.faults);
        PresetLink link (c.faults);
        Preset preset;

        EXPECT_EQ (preset.receiveFromInstrument (*link.output), c.result);
        EXPECT_EQ (preset.failure(), c.failure);
        link.waitForArrivals();
        EXPECT_EQ (acknowledgementCodes (link), c.acknowledgements);
        const auto slot = bytesOf (link.rig.instrument.presetInSlot (0));
        const auto kept = bytesOf (preset.getBlock());
        ASSERT_EQ ((int) kept.size(), c.bytesKept);
        EXPECT_TRUE (std::equal (kept.begin(), kept.end(), slot.begin(), slot.begin() + std::min (c.bytesKept, 87)));
    }
}

TEST (PresetReceiving, AShortReceptionDoesNotShrinkTheNext)
{
    PresetLink link ("preset-dump-size=50");
    Preset preset;
    ASSERT_TRUE (preset.receiveFromInstrument (*link.output));
    EXPECT_EQ (preset.getBlock().getSize(), 50u);

    link.rig.instrument.updateOptions ([] (SimulatorOptions& options) { options.presetFaults.dumpSize = 87; });
    ASSERT_TRUE (preset.receiveFromInstrument (*link.output));
    EXPECT_EQ (bytesOf (preset.getBlock()), bytesOf (link.rig.instrument.presetInSlot (0)));
}

//==============================================================================
TEST (LivePresets, PresetsListThemselvesWhileTheyExist)
{
    const auto count = [] {
        const juce::ScopedLock lock (presetRegistryLock);
        return livePresets().size();
    };
    const auto before = count();
    {
        Preset first, second;
        EXPECT_EQ (count(), before + 2);
        const juce::ScopedLock lock (presetRegistryLock);
        EXPECT_EQ (livePresets().getLast(), &second);
    }
    EXPECT_EQ (count(), before);
}

TEST (LivePresets, ASecondTransferDoesNotStartWhileOneRuns)
{
    ScriptedDesk desk;
    PresetLink link ("late-reply=50"); // the reception certainly waits, and dispatches meanwhile
    const auto file = desk.root.folder.getChildFile ("other.preset");
    Preset stored;
    fill (stored, patternPreset (1));
    ASSERT_TRUE (saveToFile (stored, file));

    // Dispatched inside the reception's wait, as a second action would be.
    Outcome nested;
    juce::MessageManager::callAsync ([&] { nested = sendPresetFromFile (*link.output, file, 1); });
    Preset preset;
    EXPECT_TRUE (preset.receiveFromInstrument (*link.output));
    EXPECT_FALSE (nested);
    link.waitForArrivals();
    EXPECT_EQ (bytesOf (preset.getBlock()), bytesOf (link.rig.instrument.presetInSlot (0)));
    EXPECT_TRUE (withCommand (link.presetMessagesReceived(), PresetCommand::start).empty());
    EXPECT_EQ (nested.title, "Sending error");
    EXPECT_TRUE (nested.sentence.endsWith ("Another preset transfer is running.")) << nested.sentence;
}

TEST (LivePresets, PresetsComeAndGoWhileTheInputThreadOffersMessages)
{
    PresetLink link ("noise");
    std::atomic<bool> done { false };
    // Another thread that makes presets and offers them stray messages all along.
    std::thread stray ([&] {
        while (! done)
        {
            Preset passing;
            dispatchToLivePresets (acknowledgement (0x55, 0xff));
            dispatchToLivePresets (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        Preset outgoing;
        fill (outgoing, patternPreset (round));
        EXPECT_TRUE (outgoing.sendToInstrument (*link.output));
        setStoreSlot (*link.output, (uint8_t) (20 + round));

        setDumpSlot (*link.output, (uint8_t) (20 + round));
        Preset incoming;
        EXPECT_TRUE (incoming.receiveFromInstrument (*link.output));
        EXPECT_EQ (bytesOf (incoming.getBlock()), bytesOf (patternPreset (round)));
    }
    done = true;
    stray.join();
}
