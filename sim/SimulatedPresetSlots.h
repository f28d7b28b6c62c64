#pragma once

#include "device/SysEx.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The faults that the instrument's preset side can play, switched on per test
// or by the simulator's option list. They aim at one message of a dump or an
// upload: 0 the start, k the k-th data packet.
struct PresetFaults
{
    int aim = 1;                  // preset-fault-at=P: the message the faults below aim at
    bool noAnswer = false;        // preset-no-answer: no acknowledgement and no dump at all
    int sendAgain = 0;            // preset-send-again=N: the aimed upload message is answered FF N times
    bool endlessSendAgain = false; // preset-endless-send-again: the aimed upload message is answered FF every time
    bool fd = false;              // preset-fd: the aimed upload message is answered FD; the upload is dropped
    bool wrongSequence = false;   // preset-wrong-sequence: an FD with the next sequence number comes before the aimed acknowledgement
    bool badChecksum = false;     // preset-bad-checksum: the aimed dump packet first goes out with a wrong checksum
    bool silence = false;         // preset-silence: nothing more from the aimed message of a dump or upload on
    bool bareAcknowledgements = false; // preset-bare-ack: upload acknowledgements carry no code (length 0)
    bool overlongPacket = false;  // preset-overlong-packet: a packet announcing 29 bytes comes before the aimed dump packet
    int dumpSize = 87;            // preset-dump-size=N: a dump carries N bytes
    bool endlessBadPacket = false; // preset-endless-bad-packet: the aimed dump packet always goes out with a wrong checksum
    int restarts = 0;             // preset-restart=N: at the aimed dump packet the dump begins again, N times
    bool endlessRestart = false;  // preset-endless-restart: ... every time
    bool emptyLastPacket = false; // preset-empty-last: the dump's data goes in packets 16, then an empty 17
    bool noStore = false;         // preset-no-store: a whole upload is acknowledged, but the store command stores nothing
    std::set<int> brokenSlots;    // preset-broken-slot=N, once for each slot: a dump request for it goes unanswered

    static bool handles (const juce::String& name);
    // One item of the list, `name=value` or `name`; false with a sentence naming the problem.
    static bool parse (const juce::String& item, PresetFaults& faults, juce::String& error);
    static juce::StringArray describe();
};

// The instrument's preset memory: numbered slots of 87 bytes, and the state
// of a dump or an upload in progress.
struct PresetSlots
{
    static constexpr int presetSize = 87;
    static constexpr int dumpPacketSize = 28;
    using Preset = std::array<uint8_t, presetSize>;

    std::map<int, Preset> slots;
    // What a slot holds: what was stored there, else its factory preset.
    Preset contentOf (int slot) const;

    // The dump: the slot that 1A chose, and the message awaiting its acknowledgement.
    int dumpSlot = 0;
    bool dumping = false;
    std::vector<uint8_t> dumpBytes;
    size_t dumpOffset = 0;        // bytes acknowledged so far
    int dumpMessage = 0;          // 0 the start, k the k-th packet
    int dumpMessageBytes = 0;     // data bytes in that message
    bool dumpMessageIsLast = false;
    SysExBuffer dumpLast;         // sent again on FF or FE
    bool checksumSpoiled = false, overlongSent = false;
    int restartsGiven = 0;

    // The upload, taken into `upload` until 1B stores it.
    bool uploading = false;
    bool uploadSilent = false;
    bool uploadComplete = false;
    std::vector<uint8_t> upload;
    int packetsTaken = 0;
    int lastTakenSequence = -1;   // a packet sent again after it was taken is not stored twice
    int sendAgainGiven = 0;
    bool wrongSequenceGiven = false;
};
