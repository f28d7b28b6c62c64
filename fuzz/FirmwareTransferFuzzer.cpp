// The firmware transfer against a boot loader on virtual ports that answers
// every message with fuzzer-chosen replies: accepted, send again, unknown
// statuses, wrong sequence numbers, replies that fail to decode, noise, or
// nothing. The transfer must end (a bounded number of messages, then a bounded
// wait), it may only move past a message that a reply accepted, and a transfer
// that says it is complete has sent the whole image, chunk by chunk, in order.

#include "FuzzSupport.h"

#include "device/Timing.h"
#include "firmware/LPC23XXUpdater.h"

using namespace fuzzing;

namespace
{
constexpr uint8_t chunkCommand = 0x03, endCommand = 0x02, replyCommand = 0x04;

// A reply that tells the boot loader's sender to go on with the message
// numbered `sequence`: command 04, that number, and either no payload or a
// payload that decodes (group length fits; the checksum is not checked) to a
// first byte of 00 or FD.
bool acceptsMessage (const Bytes& reply, uint8_t sequence)
{
    if (reply.size() < 10 || reply.size() > 48 || reply[0] != 0xf0 || reply[8] != replyCommand
        || reply[6] != sequence || reply[7] > 28)
        return false;
    const size_t n = reply[7];
    if (n == 0)
        return true;
    if (reply.size() - 11 != (n + 6) / 7 * 8)
        return false;
    const uint8_t status = rebuild (reply.data() + 10, 1)[0];
    return status == 0x00 || status == 0xfd;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    linkTiming().bootLoaderReplyLimit = 30;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    const bool keepGoing = in.ConsumeBool();
    const auto image = in.ConsumeBytes<uint8_t> (in.ConsumeIntegralInRange<size_t> (0, 120));
    const size_t chunks = (image.size() + 27) / 28;

    InstalledVirtualPorts installed;
    Peer bootLoader (installed.ports, "Fuzz Boot Loader");
    MessageMaker maker;
    maker.answerCommand = replyCommand;
    maker.commands = { replyCommand };
    // Start, chunks and end, each asked for again at most 16 times, and a little more.
    Answerer answerer (bootLoader, in, maker, keepGoing, (chunks + 2) * 17 + 4, "firmware transfer");
    bootLoader.onMessage = [&] (const Bytes& m) { answerer.answer (m); };

    auto output = midiPorts().openOutput (0);
    auto input = midiPorts().openInput (0, &HWUpdater::updaterCallback);
    input->start();

    auto& updater = HWUpdater::firmwareUpdater;
    juce::MemoryInputStream stream (image.data(), image.size(), false);
    if (! updater.startUpdate (output.get(), &stream))
        finding ("the transfer would not start");
    if (! runUntil ([&] { return ! updater.isUpdating(); }, 30000))
        finding ("the transfer was still running after 30 s");
    input->stop();

    const auto exchange = answerer.exchange();
    const auto sent = exchange.sentByProgram();
    for (size_t k = 0; k + 1 < sent.size(); ++k)
    {
        if (sent[k + 1] == sent[k])
            continue; // sent again
        FUZZ_CHECK (exchange.answeredBefore (k + 1, [&] (const Bytes& r) { return acceptsMessage (r, sent[k][6]); }),
                    "the transfer went on past message %zu (command %02X, number %d) that no reply accepted", k,
                    sent[k].size() > 8 ? sent[k][8] : 0, sent[k].size() > 6 ? sent[k][6] : 0);
    }

    if (! updater.hasFailed())
    {
        FUZZ_CHECK (! sent.empty() && sent.back().size() > 8 && sent.back()[8] == endCommand,
                    "a transfer that did not fail ended without its end message");
        Bytes imageSent;
        for (size_t k = 0; k < sent.size(); ++k)
        {
            const auto f = readFrame (sent[k]);
            if (! f || f->command != chunkCommand || (k > 0 && sent[k] == sent[k - 1]))
                continue;
            const auto bytes = unpack (*f);
            FUZZ_CHECK (bytes.has_value(), "chunk %zu does not decode", k);
            imageSent.insert (imageSent.end(), bytes->begin(), bytes->end());
        }
        FUZZ_CHECK (imageSent == image, "a complete transfer sent %zu bytes of an image of %zu", imageSent.size(),
                    image.size());
    }
    return 0;
}
