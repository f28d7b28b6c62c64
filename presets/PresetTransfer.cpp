#include "presets/PresetTransfer.h"

#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/Settings.h"
#include "device/Timing.h"
#include "device/Wait.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int waitSlice = 4; // ms of message loop between looks at the flags

void runMessageLoopSlice()
{
    pauseInMessageLoop (waitSlice);
}

juce::uint32 now() { return juce::Time::getMillisecondCounter(); }
} // namespace

juce::Array<Preset*>& livePresets()
{
    static juce::Array<Preset*> presets;
    return presets;
}

void dispatchToLivePresets (const juce::MidiMessage& message)
{
    if (message.isActiveSense())
        return; // the instrument's beat, no transfer message
    const juce::ScopedLock lock (presetRegistryLock);
    for (auto* preset : livePresets())
        preset->handleMidiMessage (message);
}

juce::String describe (PresetTransferFailure failure)
{
    switch (failure)
    {
        case PresetTransferFailure::none: return {};
        case PresetTransferFailure::busy: return "Another preset transfer is running.";
        case PresetTransferFailure::silence: return "The instrument stopped answering.";
        case PresetTransferFailure::refused: return "The instrument refused the preset.";
        case PresetTransferFailure::sentAgainTooOften:
            return "The instrument asked for the same packet again more than " + juce::String (presetRetryLimit)
                   + " times.";
        case PresetTransferFailure::restartedTooOften:
            return "The instrument sent a damaged or empty packet, or began again, more than "
                   + juce::String (presetRetryLimit) + " times.";
        case PresetTransferFailure::tooLong: return "The instrument sent more than a preset.";
        case PresetTransferFailure::emptyLastPacket: return "The instrument ended before it had sent a whole preset.";
    }
    return {};
}

bool isPresetTransferRunning()
{
    const juce::ScopedLock lock (presetRegistryLock);
    for (auto* preset : livePresets())
        if (preset->isTransferring())
            return true;
    return false;
}

bool fetchSlot (MidiOutputPort& output, uint8_t slot, Preset& preset)
{
    // The slot command would disturb the transfer that runs.
    if (isPresetTransferRunning())
        return false;
    setDumpSlot (output, slot);
    return preset.receiveFromInstrument (output) && preset.getBlock().getSize() == (size_t) preset.capacityInBytes();
}

//==============================================================================
Preset::Preset (int size) : capacity (juce::jmax (size, 0)), block ((size_t) capacity, true)
{
    const juce::ScopedLock lock (presetRegistryLock);
    livePresets().add (this);
}

Preset::~Preset()
{
    // Unlisted first: the input thread never sees a preset being taken apart.
    const juce::ScopedLock lock (presetRegistryLock);
    lastPacket.reset();
    livePresets().removeFirstMatchingValue (this);
}

void Preset::handleMidiMessage (const juce::MidiMessage& message)
{
    const juce::ScopedLock lock (presetTransferLock);
    const bool isSending = sending, isReceiving = receiving;
    if (! isSending && ! isReceiving)
        return;

    // A transfer message is a whole frame that fits a SysExBuffer and
    // announces no more than a packet can carry; anything else is not ours.
    const auto* d = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 10 || size > sysExBufferCapacity || d[0] != 0xf0 || d[size - 1] != 0xf7 || d[7] > maxPackedPayload)
        return;

    const uint8_t command = d[8];
    std::atomic<bool>* flag = nullptr;
    if (isSending)
    {
        if (command == PresetCommand::acknowledge && d[6] == expectedSequence)
            flag = &ackArrived;
    }
    else if (command == PresetCommand::start)
        flag = &startArrived;
    else if (command == PresetCommand::packet)
        flag = &packetArrived;
    else if (command == PresetCommand::lastPacket)
        flag = &lastPacketArrived;

    // Only the message a flag points at is kept, so a stray message never
    // replaces one that is still to be handled.
    if (flag == nullptr)
        return;
    incoming.assign (d, size);
    ackArrived = startArrived = packetArrived = lastPacketArrived = false;
    *flag = true;
}

bool Preset::silentTooLong (juce::uint32 since) const
{
    return (juce::int32) (now() - since) >= linkTiming().presetSilenceLimit;
}

//==============================================================================
bool Preset::sendToInstrument (MidiOutputPort& port)
{
    lastFailure = PresetTransferFailure::none;
    if (isPresetTransferRunning())
    {
        lastFailure = PresetTransferFailure::busy;
        return false;
    }

    {
        const juce::ScopedLock lock (presetTransferLock);
        output = &port;
        reader = std::make_unique<juce::MemoryInputStream> (block, false);
        packetsLeft = (reader->getNumBytesRemaining() + presetPacketSize - 1) / presetPacketSize;
        ackArrived = false;
        errorCode = PresetError::taken;
        expectedSequence = 0;
        setSequence (0);
        // Kept like a data packet: a send-again before the first packet repeats the start.
        lastPacket = std::make_unique<SysExBuffer>();
        lastPacket->build (PresetCommand::start, nullptr, 0, 0x01, false);
        sending = true;
        sendSysEx (*output, *lastPacket);
    }

    const bool sent = runSendingLoop();

    const juce::ScopedLock lock (presetTransferLock);
    sending = false;
    ackArrived = false;
    lastPacket.reset();
    reader.reset();
    return sent;
}

bool Preset::runSendingLoop()
{
    auto lastHeard = now();
    int sentAgain = 0; // to the message that waits for its acknowledgement
    for (;;)
    {
        if (silentTooLong (lastHeard))
        {
            lastFailure = PresetTransferFailure::silence;
            return false;
        }
        if (! ackArrived)
        {
            runMessageLoopSlice();
            continue;
        }

        const juce::ScopedLock lock (presetTransferLock);
        if (! ackArrived.exchange (false))
            continue;
        lastHeard = now();
        errorCode = decodeAcknowledgement();
        switch (errorCode)
        {
            case PresetError::taken:
                if (packetsLeft <= 0)
                    return true;
                sentAgain = 0;
                sendNextPacket (packetsLeft == 1);
                break;
            case PresetError::notTaken:
            case PresetError::sendAgain:
                if (++sentAgain > presetRetryLimit)
                {
                    lastFailure = PresetTransferFailure::sentAgainTooOften;
                    return false;
                }
                ++packetsLeft;
                if (packetsLeft > 0)
                    sendKept();
                break;
            case PresetError::withoutData:
                lastFailure = PresetTransferFailure::refused;
                return false;
            default:
                break; // a code we don't know: wait for another answer
        }
    }
}

int8_t Preset::decodeAcknowledgement() const
{
    const int n = incoming.at (7);
    if (n == 0)
        return PresetError::taken; // an acknowledgement without a code takes the packet
    uint8_t decoded[maxPackedPayload];
    if (incoming.unpackAt (decoded, n, 9, incoming.size() - 11) != 0)
        return PresetError::notTaken; // damaged on the way: the packet goes again
    return (int8_t) decoded[0];
}

void Preset::sendNextPacket (bool last)
{
    uint8_t bytes[presetPacketSize];
    const int count = reader->read (bytes, presetPacketSize);
    expectedSequence = getSequence(); // the number this packet carries
    lastPacket = std::make_unique<SysExBuffer>();
    lastPacket->build (last ? PresetCommand::lastPacket : PresetCommand::packet, bytes, count, 0x01, true);
    sendSysEx (*output, *lastPacket);
    --packetsLeft;
}

void Preset::sendKept()
{
    sendSysEx (*output, *lastPacket); // same sequence number: expectedSequence still fits
    --packetsLeft;
}

//==============================================================================
bool Preset::receiveFromInstrument (MidiOutputPort& port)
{
    lastFailure = PresetTransferFailure::none;
    if (isPresetTransferRunning())
    {
        lastFailure = PresetTransferFailure::busy;
        return false;
    }

    {
        const juce::ScopedLock lock (presetTransferLock);
        output = &port;
        writer = std::make_unique<juce::MemoryOutputStream> (block, false);
        startArrived = packetArrived = lastPacketArrived = false;
        SysExBuffer request;
        request.build (PresetCommand::dumpRequest, nullptr, 0, 0x01, false);
        receiving = true;
        sendSysEx (*output, request);
    }

    const bool received = runReceivingLoop();

    const juce::ScopedLock lock (presetTransferLock);
    receiving = false;
    startArrived = packetArrived = lastPacketArrived = false;
    writer.reset(); // trims the block to the bytes written
    return received;
}

bool Preset::runReceivingLoop()
{
    auto lastHeard = now();
    bool started = false;
    int retries = 0; // damaged or empty packets and restarts in this dump
    auto fail = [this] (PresetTransferFailure why) {
        lastFailure = why;
        return false;
    };
    // FD stops the instrument's dump.
    auto giveUp = [&] {
        sendAcknowledgement (PresetError::withoutData);
        return fail (PresetTransferFailure::restartedTooOften);
    };

    for (;;)
    {
        if (silentTooLong (lastHeard))
            return fail (PresetTransferFailure::silence);
        if (! startArrived && ! packetArrived && ! lastPacketArrived)
        {
            runMessageLoopSlice();
            continue;
        }

        const juce::ScopedLock lock (presetTransferLock);
        if (startArrived.exchange (false))
        {
            lastHeard = now();
            if (started && ++retries > presetRetryLimit)
                return giveUp();
            started = true;
            // A dump that begins again is taken from its first byte again.
            writer = std::make_unique<juce::MemoryOutputStream> (block, false);
            answerStart();
            continue;
        }
        const bool last = lastPacketArrived.exchange (false);
        if (! packetArrived.exchange (false) && ! last)
            continue;
        lastHeard = now();

        // Take the packet.
        const int n = incoming.at (7);
        uint8_t decoded[maxPackedPayload];
        int8_t code = PresetError::taken;
        if (n == 0)
            code = PresetError::withoutData;
        else if (incoming.unpackAt (decoded, n, 9, incoming.size() - 11) != 0)
            code = PresetError::notTaken;
        else if (writer->getPosition() + n > capacity)
        {
            sendAcknowledgement (PresetError::withoutData); // more than a preset: stop the dump
            return fail (PresetTransferFailure::tooLong);
        }

        if (code != PresetError::taken && ++retries > presetRetryLimit)
            return giveUp();
        if (code == PresetError::taken)
            writer->write (decoded, (size_t) n);
        sendAcknowledgement (code);

        if (! last || code == PresetError::notTaken)
            continue; // a damaged last packet comes again
        // An empty last packet ends a dump that has brought the whole block.
        if (code == PresetError::withoutData)
            return writer->getPosition() == capacity || fail (PresetTransferFailure::emptyLastPacket);
        return true;
    }
}

void Preset::answerStart()
{
    // Our acknowledgements carry the start's number, then count on from it.
    setSequence (incoming.at (6));
    sendAcknowledgement (PresetError::taken);
}

void Preset::sendAcknowledgement (int8_t code)
{
    const auto byte = (uint8_t) code;
    SysExBuffer acknowledgement;
    acknowledgement.build (PresetCommand::acknowledge, &byte, 1, 0x01, true);
    sendSysEx (*output, acknowledgement);
}
