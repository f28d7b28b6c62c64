#include "LPC23XXUpdater.h"

#include "device/DeviceLink.h"
#include "device/Timing.h"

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

    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed >= linkTiming().bootLoaderWait)
            break;
        juce::Thread::sleep (linkTiming().bootLoaderWait - elapsed);
    }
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
    failed = false;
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
        uint8_t payload[maxPackedPayload];
        // The checksum is not checked; a group length that does not fit leaves 0 (accepted).
        reply.unpackAt (payload, n, 9, size - 11);
        status = (int8_t) payload[0];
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
        if (replyReceived.exchange (false, std::memory_order_acquire))
        {
            handleReply();
            continue;
        }

        const int silentFor = (int) (juce::Time::getMillisecondCounter() - lastSendTime);
        if (silentFor >= replyLimit)
        {
            fail();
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
                fail();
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
        fail(); // the image ended before its announced length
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

void LPC23XXUpdater::fail()
{
    failed = true;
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
