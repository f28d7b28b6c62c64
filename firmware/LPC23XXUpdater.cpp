#include "LPC23XXUpdater.h"

#include "device/DeviceLink.h"
#include "device/Timing.h"

#include <algorithm>

namespace
{
enum Command : uint8_t
{
    enterBootLoaderCommand = 0x00,
    startCommand = 0x01,
    endCommand = 0x02,
    chunkCommand = 0x03,
    replyCommand = 0x04
};

constexpr int replyWaitSlice = 200;
constexpr int8_t sendAgainStatus = -1; // FF

SysExBuffer buildMessage (uint8_t command, const uint8_t* payload = nullptr, int n = 0, bool packed = false)
{
    SysExBuffer message;
    message.build (command, payload, n, 0x01, packed);
    return message;
}
} // namespace

LPC23XXUpdater::LPC23XXUpdater() : juce::Thread ("LPC23XX updater") {}

LPC23XXUpdater::~LPC23XXUpdater()
{
    stopThread (2000);
}

void LPC23XXUpdater::enterBootLoader (MidiOutputPort& port)
{
    setSequence (0);
    sendSysEx (port, buildMessage (enterBootLoaderCommand));
}

bool LPC23XXUpdater::startUpdate (MidiOutputPort* port, juce::InputStream* stream)
{
    if (running.load() || port == nullptr || stream == nullptr)
        return false;
    // The previous transfer's thread may still be on its way out.
    waitForThreadToExit (-1);

    output = port;
    firmwareStream = stream;
    const int64_t length = juce::jmax<int64_t> (0, stream->getTotalLength() - stream->getPosition());
    chunksTotal = length / chunkSize + (length % chunkSize != 0 ? 1 : 0);
    chunksRemaining = chunksTotal.load();
    expectedSequence = 0;
    replyStatus = 0;
    replyReceived = false;
    failure = Failure::none;
    failedMessage = 0;
    interruptRequested = false;
    sendAgainAnswers = 0;
    replyLimit = linkTiming().bootLoaderReplyLimit;
    setSequence (0);

    // Running before the start message goes out, so that its reply finds a transfer.
    running = true;
    pendingChunk = std::make_unique<SysExBuffer> (buildMessage (startCommand));
    send (*pendingChunk);
    if (! startThread())
    {
        pendingChunk.reset();
        running = false;
        return false;
    }
    return true;
}

double LPC23XXUpdater::getProgress() const
{
    if (! running.load())
        return 1.0;
    const auto total = chunksTotal.load();
    if (total <= 0)
        return 0.0; // nothing to send but the end message
    return juce::jlimit (0.0, 1.0, (double) (total - chunksRemaining.load()) / (double) total);
}

void LPC23XXUpdater::handleBootLoaderReply (const juce::MidiMessage& message)
{
    if (! running.load())
        return;

    const auto* d = message.getRawData();
    const int size = message.getRawDataSize();
    // Nothing this boot loader sends is longer than a buffer or carries more
    // than a chunk's worth of payload: such a message is no reply of ours.
    if (size < 9 || d[0] != 0xf0 || d[8] != replyCommand || d[7] > maxPackedPayload)
        return;
    SysExBuffer reply;
    if (! reply.assign (d, size))
        return;
    if (d[6] != expectedSequence.load())
        return;

    const int n = d[7];
    int8_t status = -3; // an empty reply counts as accepted
    if (n > 0)
    {
        // A reply that can't be decoded (cut short, or a group byte with its top
        // bit set) may well have been a lost "send again": taken as accepted it
        // would leave a hole in the image. It counts as one. The checksum is not
        // checked: the status is used whatever it says.
        uint8_t payload[maxPackedPayload];
        const bool decoded = reply.unpackAt (payload, n, 9, size - 11) != -1
                             && std::all_of (d + 9, d + size - 1, [] (uint8_t b) { return b < 0x80; });
        status = decoded ? (int8_t) payload[0] : sendAgainStatus;
    }

    replySequence = d[6];
    replyStatus = status;
    replyReceived.store (true, std::memory_order_release);
    notify();
}

void LPC23XXUpdater::run()
{
    while (! threadShouldExit() && chunksRemaining.load() >= 0)
    {
        if (interruptRequested.load())
        {
            fail (Failure::interrupted);
            break;
        }
        if (replyReceived.exchange (false, std::memory_order_acquire))
        {
            handleReply();
            continue;
        }

        const int silentFor = (int) (juce::Time::getMillisecondCounter() - lastSendTime);
        if (silentFor >= replyLimit)
        {
            fail (Failure::silent);
            break;
        }
        wait (juce::jmin (replyWaitSlice, replyLimit - silentFor));
    }
    pendingChunk.reset();
    running = false;
}

void LPC23XXUpdater::handleReply()
{
    // A reply to an earlier message that slipped in while this one was being
    // handled answers nothing that is in flight now.
    if (replySequence.load() != expectedSequence.load())
        return;

    switch (replyStatus.load())
    {
        case 0x00:
        case -3:
            if (chunksRemaining.load() > 0)
                sendNextChunk();
            else
                sendEndMessage();
            break;

        case -1:
        case -2:
            if (++sendAgainAnswers > maxSendAgainAnswers)
            {
                fail (Failure::refused);
                break;
            }
            chunksRemaining += 1;
            sendPendingAgain();
            break;

        default:
            break; // unknown status: keep waiting
    }
}

void LPC23XXUpdater::sendNextChunk()
{
    uint8_t bytes[chunkSize];
    const int n = firmwareStream->read (bytes, chunkSize);
    if (n <= 0)
    {
        fail (Failure::imageShort);
        return;
    }

    expectedSequence = getSequence();
    pendingChunk = std::make_unique<SysExBuffer> (buildMessage (chunkCommand, bytes, n, true));
    sendAgainAnswers = 0;
    send (*pendingChunk);
    chunksRemaining -= 1;
}

void LPC23XXUpdater::sendEndMessage()
{
    expectedSequence = getSequence();
    pendingChunk.reset();
    send (buildMessage (endCommand));
    chunksRemaining -= 1;
}

void LPC23XXUpdater::sendPendingAgain()
{
    send (*pendingChunk);
    chunksRemaining -= 1;
}

void LPC23XXUpdater::send (const SysExBuffer& message)
{
    lastSendTime = juce::Time::getMillisecondCounter();
    sendSysEx (*output, message);
}

void LPC23XXUpdater::fail (Failure why)
{
    // The message in flight: the start, or the chunk last sent.
    failedMessage = chunksTotal.load() - chunksRemaining.load();
    failure = why;
    chunksRemaining = -1;
}

//==============================================================================
namespace HWUpdater
{
LPC23XXUpdater firmwareUpdater;
MidiCallback updaterCallback;

void MidiCallback::handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message)
{
    if (message.getRawDataSize() >= 9 && message.getRawData()[8] == replyCommand)
        firmwareUpdater.handleBootLoaderReply (message);
}
} // namespace HWUpdater
