#pragma once

#include "device/SysEx.h"
#include "platform/MidiPorts.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A preset is the 87-byte block that the instrument keeps in one of its slots.
// It travels in packets of at most 16 bytes (7-bit packed), each answered by
// an acknowledgement before the next one goes:
//   sending:   15 start, 16 data ..., 17 last data; the instrument answers each with 18
//   receiving: 19 dump request; the instrument sends 15, 16 ..., 17; we answer each with 18
inline constexpr int presetSize = 87;
inline constexpr int presetPacketSize = 16;
// An instrument that keeps asking for the same packet, or keeps sending a
// damaged packet or beginning its dump again, would hold a transfer for ever:
// after this many the transfer fails, as a firmware transfer does per chunk.
inline constexpr int presetRetryLimit = 16;

namespace PresetCommand
{
inline constexpr uint8_t start = 0x15;
inline constexpr uint8_t packet = 0x16;
inline constexpr uint8_t lastPacket = 0x17;
inline constexpr uint8_t acknowledge = 0x18;
inline constexpr uint8_t dumpRequest = 0x19;
} // namespace PresetCommand

// The error code an acknowledgement carries (one packed byte, read as int8).
namespace PresetError
{
inline constexpr int8_t taken = 0;        // 00: go on
inline constexpr int8_t notTaken = -1;    // FF: size or checksum wrong, send it again
inline constexpr int8_t sendAgain = -2;   // FE: send it again
inline constexpr int8_t withoutData = -3; // FD: a packet without data; ends a sending transfer as failed
} // namespace PresetError

// Why a transfer failed, for the user.
enum class PresetTransferFailure
{
    none,
    busy,             // another transfer runs
    silence,          // nothing for presetSilenceLimit
    refused,          // the instrument answered FD to an upload message
    sentAgainTooOften, // more than presetRetryLimit send-agains to one upload message
    restartedTooOften, // more than presetRetryLimit damaged or empty packets or restarts in a dump
    tooLong,          // a dump longer than the block
    emptyLastPacket   // a dump whose empty last packet came before a whole preset
};

// A sentence that tells the user what happened.
juce::String describe (PresetTransferFailure failure);

// One preset and the state of its one transfer at a time. Made on the stack
// of one operation; while it exists it is listed in livePresets(), so that the
// instrument's messages reach it. The transfers run on the message thread and
// keep the message loop running while they wait.
class Preset
{
public:
    explicit Preset (int size = presetSize);
    ~Preset();

    // Sends the block to the instrument. False when a transfer already runs,
    // when the instrument answers FD, after presetSilenceLimit without an
    // acknowledgement, or after more than presetRetryLimit send-agains to one
    // message; failure() tells which.
    bool sendToInstrument (MidiOutputPort& output);

    // Asks the instrument for its selected preset and takes it into the block,
    // which then holds exactly the bytes received. True when the last packet
    // was taken (an empty last packet ends a dump that holds the whole block);
    // false when a transfer already runs, after presetSilenceLimit without a
    // transfer message, after more than presetRetryLimit damaged or empty
    // packets or restarts, or when the instrument sends more than the block's
    // size; failure() tells which. A dump that begins again is taken from its
    // first byte again.
    bool receiveFromInstrument (MidiOutputPort& output);

    // Why the last transfer failed; none after one that succeeded.
    PresetTransferFailure failure() const { return lastFailure; }

    // The instrument's input (MIDI input thread): keeps a transfer message.
    void handleMidiMessage (const juce::MidiMessage& message);

    bool isTransferring() const { return sending || receiving; }
    int capacityInBytes() const { return capacity; }

    juce::MemoryBlock& getBlock() { return block; }
    const juce::MemoryBlock& getBlock() const { return block; }

private:
    bool runSendingLoop();
    void sendNextPacket (bool last);
    void sendKept();
    int8_t decodeAcknowledgement() const;

    bool runReceivingLoop();
    void answerStart();
    void sendAcknowledgement (int8_t code);

    bool silentTooLong (juce::uint32 since) const;

    const int capacity; // the size it was made with: no reception writes more
    juce::MemoryBlock block;
    MidiOutputPort* output = nullptr;
    std::unique_ptr<juce::MemoryInputStream> reader;
    std::unique_ptr<juce::MemoryOutputStream> writer;
    std::atomic<bool> sending { false }, receiving { false };
    // The last message sent that a send-again would repeat: the start until
    // the first data packet goes, then that packet.
    std::unique_ptr<SysExBuffer> lastPacket;

    // Guarded by presetTransferLock; the flags are also read without it.
    SysExBuffer incoming;
    std::atomic<bool> ackArrived { false }, startArrived { false }, packetArrived { false },
        lastPacketArrived { false };
    int8_t errorCode = 0;
    int64_t packetsLeft = -1;
    int32_t expectedSequence = 0;
    PresetTransferFailure lastFailure = PresetTransferFailure::none;

    JUCE_DECLARE_NON_COPYABLE (Preset)
};

// Every Preset that exists, in the order of construction. Guarded by
// presetRegistryLock; the presets add and remove themselves.
juce::Array<Preset*>& livePresets();

// Offers a message of the instrument's input to every live preset (the
// application's MIDI callback calls it for all but Active Sensing).
void dispatchToLivePresets (const juce::MidiMessage& message);

// Fetches the preset of the instrument's slot, without a word to the user:
// true only for a whole preset. Nothing is asked while another transfer runs.
bool fetchSlot (MidiOutputPort& output, uint8_t slot, Preset& preset);

// True while any preset is sending or receiving: the instrument runs one
// transfer at a time, and they share the sequence counter.
bool isPresetTransferRunning();
