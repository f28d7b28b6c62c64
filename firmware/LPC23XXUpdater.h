#pragma once

#include "device/SysEx.h"
#include "platform/MidiPorts.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Sends a firmware image to the instrument's LPC23xx boot loader: a start
// message, numbered chunks of 28 bytes and an end message, each but the last
// answered by the boot loader, which may ask for a chunk again. Runs on a
// thread of its own; replies come in on the MIDI input thread.
class LPC23XXUpdater : public juce::Thread
{
public:
    static constexpr int chunkSize = maxPackedPayload; // 43 bytes on the wire
    // A boot loader that keeps asking for the same chunk will not take it.
    static constexpr int maxSendAgainAnswers = 16;

    LPC23XXUpdater();
    ~LPC23XXUpdater() override;

    // Asks the running instrument to restart into its boot loader. No reply
    // comes: the caller waits for the restart (linkTiming().bootLoaderWait).
    void enterBootLoader (MidiOutputPort& output);

    // Sends the start message and starts the thread. False, sending nothing,
    // while a transfer runs. The stream is read from its current position to
    // its end; it and the output must outlive the transfer.
    bool startUpdate (MidiOutputPort* output, juce::InputStream* firmwareStream);

    bool isUpdating() const { return running.load(); }
    // 0 right after the start message, k / N after the k-th of N chunks; 1 when idle.
    double getProgress() const;
    // Why the last transfer ended before its end message. The boot loader is
    // then left waiting for an image.
    enum class Failure
    {
        none,
        silent,      // no reply within linkTiming().bootLoaderReplyLimit
        refused,     // asked for the same message again more than maxSendAgainAnswers times
        imageShort,  // the image ended before its announced length
        interrupted  // interrupt() was called
    };
    bool hasFailed() const { return failure.load() != Failure::none; }
    Failure getFailure() const { return failure.load(); }
    // The message in flight when the transfer failed: 0 the start, k the k-th chunk.
    int64_t getFailedMessage() const { return failedMessage.load(); }
    int64_t getChunksTotal() const { return chunksTotal.load(); }

    // Ends a running transfer at its next wake-up (within one wait slice) as
    // interrupted. Only sets a flag, so a signal handler may call it.
    void interrupt() { interruptRequested.store (true); }

    // MIDI input thread: takes the boot loader's reply to the message in flight.
    void handleBootLoaderReply (const juce::MidiMessage& message);

private:
    void run() override;
    void handleReply();
    void sendNextChunk();
    void sendEndMessage();
    void sendPendingAgain();
    void send (const SysExBuffer& message);
    void fail (Failure why);

    juce::InputStream* firmwareStream = nullptr;
    MidiOutputPort* output = nullptr;
    // The last chunk sent, to send again on request; before the first chunk,
    // the start message.
    std::unique_ptr<SysExBuffer> pendingChunk;

    std::atomic<bool> running { false };
    std::atomic<bool> replyReceived { false };
    std::atomic<int8_t> replyStatus { 0 };
    std::atomic<int32_t> replySequence { 0 };
    std::atomic<int64_t> chunksRemaining { -1 };
    std::atomic<int64_t> chunksTotal { 0 };
    std::atomic<int32_t> expectedSequence { 0 };
    std::atomic<Failure> failure { Failure::none };
    std::atomic<int64_t> failedMessage { 0 };
    std::atomic<bool> interruptRequested { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "interrupt() is called from signal handlers");

    // Transfer thread only.
    int sendAgainAnswers = 0;
    juce::uint32 lastSendTime = 0;
    int replyLimit = 0; // linkTiming().bootLoaderReplyLimit when the transfer started
};

namespace HWUpdater
{
// The callback of the input that the update opens on the boot loader: hands
// every boot-loader reply (command 04) to firmwareUpdater.
class MidiCallback : public MidiInputPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;
};

extern LPC23XXUpdater firmwareUpdater;
extern MidiCallback updaterCallback;
} // namespace HWUpdater
