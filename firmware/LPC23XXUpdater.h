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

    // Asks the running instrument to restart into its boot loader, then blocks
    // for the restart (linkTiming().bootLoaderWait). No reply is awaited.
    void enterBootLoader (MidiOutputPort& output);

    // Sends the start message and starts the thread. False, sending nothing,
    // while a transfer runs. The stream is read from its current position to
    // its end; it and the output must outlive the transfer.
    bool startUpdate (MidiOutputPort* output, juce::InputStream* firmwareStream);

    bool isUpdating() const { return running.load(); }
    // 0 right after the start message, k / N after the k-th of N chunks; 1 when idle.
    double getProgress() const;
    // The last transfer ended before its end message: the boot loader went
    // silent or would not take a chunk. It is left waiting in its boot loader.
    bool hasFailed() const { return failed.load(); }

    // MIDI input thread: takes the boot loader's reply to the message in flight.
    void handleBootLoaderReply (const juce::MidiMessage& message);

private:
    void run() override;
    void handleReply();
    void sendNextChunk();
    void sendEndMessage();
    void sendPendingAgain();
    void send (const SysExBuffer& message);
    void fail();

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
    std::atomic<bool> failed { false };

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
