// A slot of an instrument on virtual ports received into a preset file, the
// instrument answering the dump request and every acknowledgement with
// fuzzer-chosen messages: starts, data packets and last packets of any length,
// damaged frames, noise, or nothing. The dump must end; a dump that says it is
// done has written a preset file whose 87 bytes are the payloads of packets the
// instrument sent, in the order it sent them; a failed one leaves no file.

#include "FuzzSupport.h"

#include "datafile/DataFile.h"
#include "device/Timing.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"

using namespace fuzzing;

namespace
{
constexpr uint8_t startCommand = 0x15, packetCommand = 0x16, lastPacketCommand = 0x17, dumpSlotCommand = 0x1a;

// The most messages a dump can draw from the program, by its own bounds: the
// request; an acknowledgement for each start it takes (the first and
// presetRetryLimit restarts, each a retry, as a damaged packet is, which
// brings fewer); one for each packet it takes, at most presetSize one-byte
// packets before the first start and after each start; and the FD that ends
// the dump. With the program's bounds of today: 1,585.
constexpr size_t mostDumpMessages =
    1 + (presetRetryLimit + 1) + (size_t) presetSize * (presetRetryLimit + 2) + 1;

// The payload of a data packet that a receiver can take whole.
std::optional<Bytes> packetPayload (const Bytes& m)
{
    if (m.size() > 48)
        return std::nullopt;
    const auto f = readFrame (m, true);
    if (! f || (f->command != packetCommand && f->command != lastPacketCommand) || f->length == 0 || f->length > 28)
        return std::nullopt;
    return unpack (*f);
}

// Whether `preset` is the payloads of some of `packets`, each used once, in order.
bool madeOfPackets (const Bytes& preset, const std::vector<Bytes>& packets)
{
    std::vector<bool> reached (preset.size() + 1, false);
    reached[0] = true;
    for (auto& p : packets)
        for (size_t at = preset.size(); at-- > 0;)
            if (reached[at] && at + p.size() <= preset.size()
                && std::equal (p.begin(), p.end(), preset.begin() + (long) at))
                reached[at + p.size()] = true;
    return reached[preset.size()];
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    silenceDialogs();
    linkTiming().presetSilenceLimit = 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    const bool keepGoing = in.ConsumeBool();
    const auto slot = in.ConsumeIntegralInRange<uint8_t> (0, 127);
    const auto file = scratchFolder().getChildFile ("dump.preset");
    file.deleteFile();

    InstalledVirtualPorts installed;
    Peer instrument (installed.ports, "Fuzz Instrument");
    MessageMaker maker;
    maker.dataAnswers = true;
    maker.commands = { startCommand, packetCommand, lastPacketCommand };
    Answerer answerer (instrument, in, maker, keepGoing, mostDumpMessages, "preset dump");
    instrument.onMessage = [&] (const Bytes& m) {
        if (m.size() > 8 && m[8] == dumpSlotCommand)
            return; // the instrument answers the dump request, not the slot
        answerer.answer (m);
    };

    InstrumentInput routing;
    auto output = midiPorts().openOutput (0);
    auto input = midiPorts().openInput (0, &routing);
    input->start();
    const bool done = (bool) receivePresetToFile (*output, file, slot);
    input->stop();

    const auto exchange = answerer.exchange();
    const auto sent = exchange.sentByProgram();
    FUZZ_CHECK (! sent.empty() && sent.front() == frame (sent.front()[6], 0x19, {}, false),
                "the dump did not begin with the dump request");

    if (! done)
    {
        FUZZ_CHECK (! file.exists(), "a failed dump left a file behind");
        return 0;
    }
    juce::MemoryBlock written;
    FUZZ_CHECK (file.loadFileAsData (written), "a dump that said it was done wrote no file");
    const auto payload = keyedPayload (Bytes ((const uint8_t*) written.getData(),
                                              (const uint8_t*) written.getData() + written.getSize()),
                                       presetKey);
    FUZZ_CHECK (payload && payload->size() == 87, "a dump that said it was done wrote no preset file of 87 bytes");

    std::vector<Bytes> packets;
    bool lastPacketSent = false;
    for (auto& e : exchange.events)
        if (! e.fromProgram)
        {
            if (auto p = packetPayload (e.bytes))
                packets.push_back (*p);
            lastPacketSent = lastPacketSent || (e.bytes.size() > 8 && e.bytes[8] == lastPacketCommand);
        }
    FUZZ_CHECK (lastPacketSent, "a dump was done before the instrument sent its last packet");
    FUZZ_CHECK (madeOfPackets (*payload, packets), "the preset file holds bytes the instrument did not send");
    return 0;
}
