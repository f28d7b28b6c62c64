// A preset file sent to a slot of an instrument on virtual ports that answers
// every upload message with fuzzer-chosen acknowledgements (taken, send again,
// FD, unknown codes, wrong sequence numbers, damaged, noise) or nothing. The
// upload must end; it may only move past a message that an acknowledgement
// took; and the store command goes out exactly when the upload says it is
// done, after the whole preset was sent.

#include "FuzzSupport.h"

#include "datafile/DataFile.h"
#include "device/Timing.h"
#include "presets/PresetFiles.h"

using namespace fuzzing;

namespace
{
constexpr uint8_t startCommand = 0x15, packetCommand = 0x16, lastPacketCommand = 0x17, ackCommand = 0x18,
                  storeCommand = 0x1b;

// An acknowledgement that takes the message numbered `sequence`: command 18,
// that number, and no payload or one that decodes, checksum and all, to 00.
bool takesMessage (const Bytes& ack, uint8_t sequence)
{
    if (ack.size() > 48 || ack.size() < 10 || ack[8] != ackCommand || ack[6] != sequence || ack[7] > 28)
        return false;
    const auto f = readFrame (ack, true);
    if (! f)
        return false;
    if (f->length == 0)
        return true;
    const auto payload = unpack (*f);
    return payload && (*payload)[0] == 0x00;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    silenceDialogs();
    linkTiming().detectionSleep = 2;
    linkTiming().presetSilenceLimit = 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    const bool keepGoing = in.ConsumeBool();
    const auto slot = in.ConsumeIntegralInRange<uint8_t> (0, 127);
    Bytes preset (87);
    const auto seed = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < preset.size(); ++i)
        preset[i] = (uint8_t) (seed + 37 * i);

    const auto file = scratchFolder().getChildFile ("upload.preset");
    const auto bytes = keyedFile (preset, presetKey);
    file.replaceWithData (bytes.data(), bytes.size());

    InstalledVirtualPorts installed;
    Peer instrument (installed.ports, "Fuzz Instrument");
    MessageMaker maker;
    maker.answerCommand = ackCommand;
    maker.commands = { ackCommand, startCommand, packetCommand, lastPacketCommand };
    // Start and six packets, each sent again at most 16 times, the store, and a little more.
    Answerer answerer (instrument, in, maker, keepGoing, 7 * 17 + 4, "preset upload");
    instrument.onMessage = [&] (const Bytes& m) { answerer.answer (m); };

    InstrumentInput routing;
    auto output = midiPorts().openOutput (0);
    auto input = midiPorts().openInput (0, &routing);
    input->start();
    const bool done = (bool) sendPresetFromFile (*output, file, slot);
    input->stop();

    const auto exchange = answerer.exchange();
    const auto sent = exchange.sentByProgram();
    const bool stored = ! sent.empty() && sent.back().size() > 9 && sent.back()[8] == storeCommand;
    FUZZ_CHECK (done == stored, "the upload said %s, but the store command %s", done ? "done" : "failed",
                stored ? "went out" : "did not go out");
    for (size_t k = 0; k + 1 < sent.size(); ++k)
    {
        if (sent[k + 1] == sent[k])
            continue; // sent again
        FUZZ_CHECK (sent[k][8] != storeCommand, "a message went out after the store command");
        FUZZ_CHECK (exchange.answeredBefore (k + 1, [&] (const Bytes& a) { return takesMessage (a, sent[k][6]); }),
                    "the upload went on past message %zu (command %02X, number %d) that no acknowledgement took", k,
                    sent[k][8], sent[k][6]);
    }
    if (stored)
    {
        FUZZ_CHECK (sent.back() [9] == slot, "the store command named slot %d, not %d", sent.back()[9], slot);
        Bytes presetSent;
        bool endedWithLast = false;
        for (size_t k = 0; k < sent.size(); ++k)
        {
            const auto f = readFrame (sent[k]);
            if (! f || (f->command != packetCommand && f->command != lastPacketCommand)
                || (k > 0 && sent[k] == sent[k - 1]))
                continue;
            const auto packet = unpack (*f);
            FUZZ_CHECK (packet.has_value(), "data packet %zu does not decode", k);
            presetSent.insert (presetSent.end(), packet->begin(), packet->end());
            endedWithLast = f->command == lastPacketCommand;
        }
        FUZZ_CHECK (presetSent == preset && endedWithLast,
                    "a stored upload sent %zu bytes of the preset's 87%s", presetSent.size(),
                    endedWithLast ? "" : ", not ending with a last packet");
    }
    return 0;
}
