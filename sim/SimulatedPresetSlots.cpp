/*
 * Plays the instrument's preset side. handlePresetMessage takes commands 15 to 1B from the
 * firmware handler: 1A picks the slot to dump, 19 starts the dump, 18 acknowledges its messages,
 * 15 to 17 feed an upload, and 1B stores a whole upload in a slot. A dump sends its start and then
 * its packets one at a time, each only after the previous one is acknowledged. The message
 * awaiting acknowledgement is kept in dumpLast for sending again. PresetFaults, parsed from option
 * items, bend both sides at the aimed message.
 */
#include "SimulatedInstrument.h"

#include <algorithm>

// Preset dumps (slot command 1A, then 19) and uploads (15, 16, 17, then 1B).
namespace
{
enum : uint8_t
{
    startCommand = 0x15,
    packetCommand = 0x16,
    lastPacketCommand = 0x17,
    acknowledgeCommand = 0x18,
    dumpRequestCommand = 0x19,
    dumpSlotCommand = 0x1a,
    storeSlotCommand = 0x1b
};

// Codes in an acknowledgement's data byte: 00 moves a dump on, FF and FE make it send the same
// message again, FD ends it.
enum : uint8_t
{
    taken = 0x00,
    notTaken = 0xff,
    sendAgain = 0xfe,
    withoutData = 0xfd
};

constexpr int overlongPause = 50; // ms

juce::MidiMessage toMessage (const SysExBuffer& buffer)
{
    return juce::MidiMessage (buffer.getData(), buffer.size(), 0.0);
}

// A packet whose first data byte no longer fits its checksum.
SysExBuffer spoiledCopy (const SysExBuffer& packet)
{
    // Adding one and masking to seven bits keeps the byte a valid data byte, 7F becoming 00, while
    // the checksum no longer fits.
    auto spoiled = packet;
    spoiled.data[9] = (uint8_t) ((spoiled.data[9] + 1) & 0x7f);
    return spoiled;
}

// Unpacks the data of a packet into `bytes`; false when it is damaged or
// carries nothing.
bool unpackPacket (const uint8_t* d, int size, uint8_t* bytes, int& n)
{
    // The count announced at d[7] must be 1 to maxPackedPayload before anything is unpacked;
    // unpackAt reads from byte 9 and leaves out the last two bytes, and only a return of 0 counts
    // as success. n is set even when false comes back.
    n = d[7];
    SysExBuffer packet;
    return n >= 1 && n <= maxPackedPayload && packet.assign (d, size) && packet.unpackAt (bytes, n, 9, size - 11) == 0;
}

// The code an acknowledgement carries: 00 when it has none, FF when it can't be read.
uint8_t acknowledgementCode (const uint8_t* d, int size)
{
    if (d[7] == 0)
        return taken;
    uint8_t decoded[maxPackedPayload];
    int n = 0;
    // A code that can't be unpacked reads as FF, so a dump sends its last message again.
    return unpackPacket (d, size, decoded, n) ? decoded[0] : (uint8_t) notTaken;
}
} // namespace

//==============================================================================
bool PresetFaults::handles (const juce::String& name)
{
    return name.startsWith ("preset-");
}

bool PresetFaults::parse (const juce::String& item, PresetFaults& faults, juce::String& error)
{
    const OptionItem option (item, error);
    const auto& name = option.name;
    auto count = [&] (int& target, int low, int high) { return option.number (target, low, high); };
    auto flag = [&] (bool& target) { return option.flag (target); };

    if (name == "preset-fault-at") return count (faults.aim, 0, 1000);
    if (name == "preset-send-again") return count (faults.sendAgain, 0, 1000);
    if (name == "preset-dump-size") return count (faults.dumpSize, 0, 1000);
    if (name == "preset-restart") return count (faults.restarts, 0, 1000);
    if (name == "preset-broken-slot")
    {
        int slot = 0;
        if (! count (slot, 0, 127))
            return false;
        faults.brokenSlots.insert (slot);
        return true;
    }
    if (name == "preset-no-answer") return flag (faults.noAnswer);
    if (name == "preset-fd") return flag (faults.fd);
    if (name == "preset-wrong-sequence") return flag (faults.wrongSequence);
    if (name == "preset-bad-checksum") return flag (faults.badChecksum);
    if (name == "preset-silence") return flag (faults.silence);
    if (name == "preset-bare-ack") return flag (faults.bareAcknowledgements);
    if (name == "preset-overlong-packet") return flag (faults.overlongPacket);
    if (name == "preset-endless-bad-packet") return flag (faults.endlessBadPacket);
    if (name == "preset-endless-restart") return flag (faults.endlessRestart);
    if (name == "preset-empty-last") return flag (faults.emptyLastPacket);
    if (name == "preset-endless-send-again") return flag (faults.endlessSendAgain);
    if (name == "preset-no-store") return flag (faults.noStore);
    error = "Unknown simulator option \"" + name + "\" (known: " + describe().joinIntoString (", ") + ").";
    return false;
}

juce::StringArray PresetFaults::describe()
{
    return { "preset-fault-at=P", "preset-no-answer",    "preset-send-again=N", "preset-fd",
             "preset-wrong-sequence", "preset-bad-checksum", "preset-silence", "preset-bare-ack",
             "preset-overlong-packet", "preset-dump-size=N", "preset-endless-send-again",
             "preset-endless-bad-packet", "preset-restart=N", "preset-endless-restart", "preset-empty-last", "preset-no-store",
             "preset-broken-slot=N" };
}

// Example: slot 2 starts 79, 90, 101, and slot 3 at byte 10 gives 111 + 110 + 5 = 226.
PresetSlots::Preset PresetSlots::contentOf (int slot) const
{
    const auto found = slots.find (slot);
    if (found != slots.end())
        return found->second;
    // Factory presets differ from slot to slot and use all eight bits.
    Preset factory;
    for (int i = 0; i < presetSize; ++i)
        factory[(size_t) i] = (uint8_t) (slot * 37 + i * 11 + 5);
    return factory;
}

//==============================================================================
PresetSlots::Preset SimulatedInstrument::presetInSlot (int slot) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return presets.contentOf (slot);
}

void SimulatedInstrument::storePresetInSlot (int slot, const PresetSlots::Preset& preset)
{
    std::lock_guard<std::mutex> lock (mutex);
    presets.slots[slot] = preset;
}

void SimulatedInstrument::setNextSequence (uint8_t sequence)
{
    std::lock_guard<std::mutex> lock (mutex);
    outgoingSequence = sequence & 0x7f;
}

// Any command from 15 to 1B counts as handled, so an 18 outside a dump gets no other handling.
// Commands that read d[9] need 11 bytes so that byte is data and not the F7.
bool SimulatedInstrument::handlePresetMessage (const uint8_t* d, int size)
{
    const uint8_t command = d[8];
    if (command < startCommand || command > storeSlotCommand)
        return false;

    auto& p = presets;
    switch (command)
    {
        case dumpSlotCommand:
            if (size >= 11)
                p.dumpSlot = d[9];
            break;
        case storeSlotCommand:
            // Only a whole upload is stored.
            if (size >= 11 && p.uploadComplete && ! options.presetFaults.noStore)
                std::copy (p.upload.begin(), p.upload.end(), p.slots[d[9]].begin());
            // Reset whether or not the copy ran, so a second 1B stores nothing. The copy fills the
            // whole slot, since uploadComplete holds only with exactly presetSize bytes.
            p.uploading = p.uploadComplete = false;
            break;
        case dumpRequestCommand:
            if (! options.presetFaults.noAnswer && options.presetFaults.brokenSlots.count (p.dumpSlot) == 0)
                startDump();
            break;
        case acknowledgeCommand:
            if (p.dumping)
                dumpAcknowledged (acknowledgementCode (d, size));
            break;
        default:
            takeUploadMessage (d, size);
            break;
    }
    return true;
}

//==============================================================================
void SimulatedInstrument::startDump()
{
    // Example with dump size 100: the preset's 87 bytes, then bytes 87 to 99 from the i*11+5
    // pattern; with 50 the resize keeps the first 50 preset bytes, and with 0 nothing. The fault
    // flags are reset here, so once-only faults fire once per dump.
    auto& p = presets;
    const auto preset = p.contentOf (p.dumpSlot);
    p.dumpBytes.assign (preset.begin(), preset.end());
    // A longer dump than a preset goes on with bytes of the same kind.
    for (int i = PresetSlots::presetSize; i < options.presetFaults.dumpSize; ++i)
        p.dumpBytes.push_back ((uint8_t) (i * 11 + 5));
    p.dumpBytes.resize ((size_t) std::max (0, options.presetFaults.dumpSize));

    p.dumping = true;
    p.dumpOffset = 0;
    p.dumpMessage = 0;
    p.checksumSpoiled = p.overlongSent = false;
    p.restartsGiven = 0;
    sendDumpMessage();
}

void SimulatedInstrument::sendDumpMessage()
{
    auto& p = presets;
    const auto& faults = options.presetFaults;
    // Example with aim 2 and one restart: start, packet 1, then at packet 2 the dump goes back to
    // its start and runs start, 1, 2 and on. After the rewind the message no longer counts as
    // aimed, the aim being above 0.
    if (p.dumpMessage == faults.aim && p.dumpMessage > 0
        && (faults.endlessRestart || p.restartsGiven < faults.restarts))
    {
        ++p.restartsGiven;
        p.dumpMessage = 0; // from the start again
        p.dumpOffset = 0;
    }
    const bool aimed = p.dumpMessage == faults.aim;
    if (aimed && faults.silence)
    {
        p.dumping = false;
        return;
    }

    // Each new message takes the next sequence; a copy sent again reuses dumpLast and so keeps its
    // sequence.
    const auto sequence = (uint8_t) (outgoingSequence++ & 0x7f);
    if (p.dumpMessage == 0)
    {
        p.dumpMessageBytes = 0;
        p.dumpMessageIsLast = false;
        p.dumpLast.buildWithSequence (sequence, startCommand, nullptr, 0, 0x01, false);
    }
    else
    {
        // Example with 87 bytes: packets of 28, 28, 28 and 3, the fourth as 17. With
        // emptyLastPacket the fourth goes as 16 and a fifth 17 follows with no data, unpacked.
        const int left = (int) (p.dumpBytes.size() - p.dumpOffset);
        p.dumpMessageBytes = std::min (left, PresetSlots::dumpPacketSize);
        // With an empty last packet, 17 comes only once every byte has gone.
        p.dumpMessageIsLast = faults.emptyLastPacket ? left == 0 : p.dumpMessageBytes == left;
        p.dumpLast.buildWithSequence (sequence, p.dumpMessageIsLast ? lastPacketCommand : packetCommand,
                                      p.dumpBytes.data() + p.dumpOffset, p.dumpMessageBytes, 0x01,
                                      p.dumpMessageBytes > 0);
    }

    // Sent once per dump through answer, so it gets noise and delay; the real packet is scheduled
    // straight after and skips that noise.
    if (aimed && faults.overlongPacket && ! p.overlongSent)
    {
        p.overlongSent = true;
        const uint8_t zeros[maxPackedPayload] = {};
        SysExBuffer overlong;
        overlong.buildWithSequence (sequence, packetCommand, zeros, maxPackedPayload, 0x01, true);
        overlong.data[7] = maxPackedPayload + 1; // one byte more than a packet can carry
        answer (toMessage (overlong), options);
        // A pause, so that the overlong packet is looked at on its own.
        schedule (toMessage (p.dumpLast), options.replyDelayMs + overlongPause);
        return;
    }
    if (aimed && faults.badChecksum && ! p.checksumSpoiled && p.dumpMessage > 0)
    {
        p.checksumSpoiled = true;
        answer (toMessage (spoiledCopy (p.dumpLast)), options);
        return; // the good copy goes when it is asked for again
    }
    sendDumpCopy();
}

void SimulatedInstrument::sendDumpCopy()
{
    auto& p = presets;
    const auto& faults = options.presetFaults;
    const bool spoil = faults.endlessBadPacket && p.dumpMessage > 0 && p.dumpMessage == faults.aim;
    answer (toMessage (spoil ? spoiledCopy (p.dumpLast) : p.dumpLast), options);
}

// A taken code moves the offset on by the data bytes of the message just acknowledged, none for
// the start. Any code but these four leaves the dump waiting.
void SimulatedInstrument::dumpAcknowledged (uint8_t code)
{
    auto& p = presets;
    if (code == taken)
    {
        p.dumpOffset += (size_t) p.dumpMessageBytes;
        if (p.dumpMessageIsLast)
        {
            p.dumping = false;
            return;
        }
        ++p.dumpMessage;
        sendDumpMessage();
    }
    else if (code == notTaken || code == sendAgain)
        sendDumpCopy();
    else if (code == withoutData)
        p.dumping = false;
}

//==============================================================================
void SimulatedInstrument::takeUploadMessage (const uint8_t* d, int size)
{
    // A start opens an upload; packets are unpacked and appended, and each answer is an 18 with
    // the message's own sequence. Nothing is answered before a start, while silent, or with
    // noAnswer.
    auto& p = presets;
    const auto& faults = options.presetFaults;
    const uint8_t command = d[8];
    const uint8_t sequence = d[6];
    const bool isStart = command == startCommand;

    if (isStart)
    {
        // A start again before any packet is the same upload asking once more.
        const bool repeated = p.uploading && p.packetsTaken == 0 && ! p.uploadSilent;
        if (! repeated)
        {
            p.uploading = true;
            p.uploadSilent = p.uploadComplete = p.wrongSequenceGiven = false;
            p.upload.clear();
            p.packetsTaken = p.sendAgainGiven = 0;
            p.lastTakenSequence = -1;
        }
    }
    if (! p.uploading || p.uploadSilent || faults.noAnswer)
        return;

    const int position = isStart ? 0 : p.packetsTaken + 1;
    if (position == faults.aim)
    {
        if (faults.silence)
        {
            p.uploadSilent = true;
            return;
        }
        if (faults.fd)
        {
            acknowledgeUpload (sequence, withoutData);
            p.uploading = false;
            return;
        }
        // The FD with the next sequence comes once per upload, and handling goes on below, so the
        // real acknowledgement still follows.
        if (faults.wrongSequence && ! p.wrongSequenceGiven)
        {
            p.wrongSequenceGiven = true;
            acknowledgeUpload ((uint8_t) ((sequence + 1) & 0x7f), withoutData);
        }
        // Example with sendAgain 2: the first two tries of the aimed message are answered FF, and
        // the third goes on and is taken.
        if (faults.endlessSendAgain || p.sendAgainGiven < faults.sendAgain)
        {
            ++p.sendAgainGiven;
            acknowledgeUpload (sequence, notTaken);
            return;
        }
    }

    if (! isStart)
    {
        uint8_t bytes[maxPackedPayload];
        int n = 0;
        if (! unpackPacket (d, size, bytes, n))
        {
            acknowledgeUpload (sequence, notTaken);
            return;
        }
        // A packet with the sequence already taken is acknowledged again but not appended; the
        // starting -1 never matches a sequence byte.
        if (sequence != p.lastTakenSequence)
        {
            // Example: three full packets of 28 make 84 bytes, so a fourth carrying more than 3
            // passes 87 and ends the upload.
            if (p.upload.size() + (size_t) n > (size_t) PresetSlots::presetSize)
            {
                acknowledgeUpload (sequence, withoutData); // more than a preset: the upload is dropped
                p.uploading = false;
                return;
            }
            p.upload.insert (p.upload.end(), bytes, bytes + n);
            p.lastTakenSequence = sequence;
            ++p.packetsTaken;
        }
        // A 17 marks the upload whole only with exactly 87 bytes; with fewer, 1B stores nothing.
        if (command == lastPacketCommand)
            p.uploadComplete = p.upload.size() == (size_t) PresetSlots::presetSize;
    }
    acknowledgeUpload (sequence, taken);
}

void SimulatedInstrument::acknowledgeUpload (uint8_t sequence, uint8_t code)
{
    SysExBuffer acknowledgement;
    // A bare acknowledgement has length 0, which acknowledgementCode reads as taken; every other
    // code goes packed.
    if (code == taken && options.presetFaults.bareAcknowledgements)
        acknowledgement.buildWithSequence (sequence, acknowledgeCommand, nullptr, 0, 0x01, false);
    else
        acknowledgement.buildWithSequence (sequence, acknowledgeCommand, &code, 1, 0x01, true);
    answer (toMessage (acknowledgement), options);
}
