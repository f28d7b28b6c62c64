#pragma once

// What the fuzz targets share: a frame codec of their own, written from the
// message format and not from the program's code, so that a target can judge
// what the program made of a message; the message thread; and a peer on
// virtual ports that answers the program with messages the fuzzer chooses.

#include "platform/MidiPorts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// libFuzzer's entry points, defined by each target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzzing
{
using Bytes = std::vector<uint8_t>;

// A property of the program does not hold: says which and stops the run, so
// that libFuzzer keeps the input as a crash.
[[noreturn]] void finding (const char* format, ...);
// What a finding prints after its sentence (the exchange so far, say); empty for nothing.
void setFindingContext (std::function<std::string()> context);
struct ClearFindingContext
{
    ~ClearFindingContext() { setFindingContext (nullptr); }
};
#define FUZZ_CHECK(condition, ...) \
    do { if (! (condition)) ::fuzzing::finding (__VA_ARGS__); } while (false)

//==============================================================================
// The frame: F0 | 00 i1 i2 | 04 | b5 | seq | n | command | payload | F7.
// Packed payload: a checksum (sum of the n bytes, AND 7F), then ceil(n/7)
// groups of 8 bytes: byte i of a group holds bits 7..1 of source byte i, and
// bit i of the group's byte 7 holds its bit 0.
Bytes pack (const Bytes& payload);                    // checksum and groups
Bytes frame (uint8_t sequence, uint8_t command, const Bytes& payload, bool packed);

struct Frame
{
    uint8_t sequence = 0, length = 0, command = 0;
    Bytes body; // everything between the command byte and F7
};
// Reads the header of a message: F0 00 i1 i2 04 xx seq n command ... F7. With
// `anyMaker` the five bytes after F0 are not looked at (receivers don't).
std::optional<Frame> readFrame (const Bytes& message, bool anyMaker = false);
// Rebuilds n bytes from their groups (which must hold ceil(n/7) x 8 bytes).
Bytes rebuild (const uint8_t* groups, size_t n);
uint8_t checksumOf (const Bytes& bytes);
// The n bytes of a packed body; nothing when the groups don't fit n or the
// checksum is wrong.
std::optional<Bytes> unpack (const Frame& frame);
// Strict UTF-8 from its definition: no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut short.
bool isStrictUtf8 (const uint8_t* bytes, size_t count);
// Bytes that travel inside a SysEx: bit 7 clear.
bool areDataBytes (const uint8_t* bytes, size_t count);

// The keyed data file from its format: every byte XORed with the key, whose
// stream starts at key byte 4; the plaintext is the key, one separator byte
// and the payload.
Bytes encipher (const Bytes& plain, const char* key);
inline Bytes decipher (const Bytes& cipher, const char* key) { return encipher (cipher, key); }
Bytes keyedFile (const Bytes& payload, const char* key);
// The payload of a file's bytes; nothing when they don't begin with the key.
std::optional<Bytes> keyedPayload (const Bytes& file, const char* key);

//==============================================================================
// The fuzzer's thread becomes the program's message thread, once.
void becomeMessageThread();

// Quiet, answer-nothing dialogs installed for the whole run.
void silenceDialogs();

//==============================================================================
// Messages made from the fuzzer's bytes: a well-formed answer to the message in
// flight (with a fuzzer-chosen status), a frame with fields of its choosing
// (packed or damaged), raw SysEx, oversized SysEx, or a short message.
struct MessageMaker
{
    // Commands the exchange uses, so that frames are often of a kind the
    // program reads; `answerCommand` is the one that answers the program.
    std::vector<uint8_t> commands;
    uint8_t answerCommand = 0;
    // How a well-formed answer carries its value: one packed status byte (the
    // default), one raw value byte (settings), or a packed data packet of up to
    // 16 bytes with one of `commands` (a preset dump).
    bool rawAnswers = false;
    bool dataAnswers = false;

    // One message for the program, given the one it last sent (may be empty).
    Bytes make (FuzzedDataProvider& input, const Bytes& inFlight) const;
};

//==============================================================================
// A port pair on virtual ports: what the program sends on `sinkName` reaches
// `onMessage` (on the sending thread); `send` delivers to the program's input
// on `sourceName`. Every message received is kept.
class Peer
{
public:
    Peer (VirtualMidiPorts& ports, const juce::String& name);

    std::function<void (const Bytes&)> onMessage;
    void send (const Bytes& message);

    std::vector<Bytes> received() const;
    size_t receivedCount() const;

private:
    std::shared_ptr<VirtualMidiSource> source;
    std::shared_ptr<VirtualMidiSink> sink;
    mutable std::mutex mutex;
    std::vector<Bytes> log;
};

// Virtual ports installed as the program's ports for one run.
struct InstalledVirtualPorts
{
    InstalledVirtualPorts() { setMidiPorts (&ports); }
    ~InstalledVirtualPorts() { setMidiPorts (nullptr); }
    VirtualMidiPorts ports;
};

// The exchange between the program and a peer in the order the peer saw it:
// what the program sent and what the peer answered.
struct Exchange
{
    struct Event
    {
        bool fromProgram;
        Bytes bytes;
    };
    std::vector<Event> events;

    std::vector<Bytes> sentByProgram() const;
    // One line per message: "program" or "peer", then the bytes in hexadecimal.
    std::string describe() const;
    // Whether, before the program sent its message number `next` (counting its
    // messages from 0), the peer had sent a message for which `isGoOn` holds.
    bool answeredBefore (size_t next, const std::function<bool (const Bytes&)>& isGoOn) const;
};

// Answers each message of the program with up to three fuzzer-made messages
// and keeps the exchange. When the fuzzer's bytes run out it falls silent or,
// when told to keep going, answers every further message as it answered the
// last one, renumbered (an instrument that never stops asking for the same
// packet). `limit` bounds the program's messages: an engine that sends more
// never ends.
class Answerer
{
public:
    Answerer (Peer& peer, FuzzedDataProvider& input, MessageMaker maker, bool keepGoing, size_t limit,
              const char* exchangeName);
    ~Answerer();

    // Call from the peer's onMessage.
    void answer (const Bytes& programMessage);
    Exchange exchange() const;

private:
    Peer& peer;
    FuzzedDataProvider& input;
    const MessageMaker maker;
    const bool keepGoing;
    const size_t limit;
    const char* const exchangeName;
    mutable std::mutex mutex;
    Exchange log;
    size_t programMessages = 0;
    std::vector<Bytes> lastAnswers;
};

// The instrument's link as the tool and the window program route its input:
// settings replies first, then the live presets; Active Sensing is left out.
struct InstrumentInput : MidiInputPortCallback
{
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override;
};

// A fresh folder for one fuzzing process, removed at its end.
juce::File scratchFolder();
// Makes `file` hold exactly these bytes (none included).
void writeFile (const juce::File& file, const uint8_t* data, size_t size);

// Runs the message loop until `condition` holds; false after `timeoutMs`.
bool runUntil (const std::function<bool()>& condition, int timeoutMs);
} // namespace fuzzing
