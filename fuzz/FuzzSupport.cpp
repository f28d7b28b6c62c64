/*
 * Implements what the fuzz targets share: reporting a finding, a frame and keyed-file codec of its
 * own, fuzzer-made messages, and a virtual peer that answers the program. The program's message
 * reaches a Peer's sink callback, which logs it and calls `onMessage`. A target wires that to
 * `Answerer::answer`, which logs the message, asks `MessageMaker` for up to three replies and
 * sends them back through `Peer::send`. While an Answerer lives, its exchange log is the finding
 * context, so a finding prints the whole exchange before aborting. `runUntil` pumps the message
 * loop on the thread `becomeMessageThread` made the message thread.
 */
#include "FuzzSupport.h"

#include "device/DeviceLink.h"
#include "device/SysEx.h"
#include "presets/PresetTransfer.h"
#include "platform/Dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace fuzzing
{
namespace
{
// The standard error as it was at start: libFuzzer's -close_fd_mask closes the
// one the program writes its sentences to, and a finding must still be read.
const int reportDescriptor = dup (STDERR_FILENO);
// Set by an Answerer or a target and read by `finding` from any thread, without a lock.
std::function<std::string()> findingContext;
} // namespace

void setFindingContext (std::function<std::string()> context)
{
    findingContext = std::move (context);
}

void finding (const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start (args, format);
    // A sentence longer than 1023 characters is cut short, never overrun.
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);
    // `dup` returns -1 on failure; then the current standard error is used.
    const int descriptor = reportDescriptor >= 0 ? reportDescriptor : STDERR_FILENO;
    dprintf (descriptor, "FINDING: %s\n", text);
    if (findingContext)
        dprintf (descriptor, "%s", findingContext().c_str());
    // Abort rather than exit, so libFuzzer records the input as a crash.
    std::abort();
}

//==============================================================================
Bytes pack (const Bytes& payload)
{
    // The checksum covers the unpacked bytes: {81, 02} sums to 83, so the checksum is 03.
    Bytes out { checksumOf (payload) };
    for (size_t start = 0; start < payload.size(); start += 7)
    {
        uint8_t group[8] = {};
        for (size_t i = 0; i < 7 && start + i < payload.size(); ++i)
        {
            group[i] = (uint8_t) (payload[start + i] >> 1);
            // Example: 81 at i=0 gives group[0]=40 and sets bit 0 of group[7]; a last partial
            // group stays zero-padded, so 9 bytes give 2 groups, 16 bytes.
            group[7] = (uint8_t) (group[7] | ((payload[start + i] & 1) << i));
        }
        out.insert (out.end(), group, group + 8);
    }
    return out;
}

Bytes frame (uint8_t sequence, uint8_t command, const Bytes& payload, bool packed)
{
    // Sequence and length are masked to 7 bits, so a 128-byte payload reads as length 0.
    Bytes out { 0xf0, 0x00, manufacturerId[1], manufacturerId[2], 0x04, 0x01, (uint8_t) (sequence & 0x7f),
                (uint8_t) (payload.size() & 0x7f), command };
    if (packed)
    {
        const auto body = pack (payload);
        out.insert (out.end(), body.begin(), body.end());
    }
    else
    {
        // A raw payload is copied unchanged, bit 7 included.
        out.insert (out.end(), payload.begin(), payload.end());
    }
    out.push_back (0xf7);
    return out;
}

std::optional<Frame> readFrame (const Bytes& m, bool anyMaker)
{
    // Ten bytes is the least a frame can be: F0, eight header bytes, F7, no body.
    if (m.size() < 10 || m.front() != 0xf0 || m.back() != 0xf7)
        return std::nullopt;
    // Byte 5 is never looked at, even without `anyMaker`.
    if (! anyMaker && (m[1] != 0x00 || m[2] != manufacturerId[1] || m[3] != manufacturerId[2] || m[4] != 0x04))
        return std::nullopt;
    Frame f;
    f.sequence = m[6];
    f.length = m[7];
    f.command = m[8];
    // The body leaves out F7; in a packed frame body[0] is the checksum.
    f.body.assign (m.begin() + 9, m.end() - 1);
    return f;
}

Bytes rebuild (const uint8_t* groups, size_t n)
{
    Bytes out (n);
    for (size_t k = 0; k < n; ++k)
    {
        // Byte k lives in group k/7 at position k%7: k=8 reads groups+8, position 1.
        const uint8_t* group = groups + (k / 7) * 8;
        const size_t i = k % 7;
        // The inverse of pack: group[0]=40 with bit 0 of group[7] set gives back 81.
        out[k] = (uint8_t) ((group[i] << 1) | ((group[7] >> i) & 1));
    }
    return out;
}

uint8_t checksumOf (const Bytes& bytes)
{
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    // Masking keeps the checksum a data byte.
    return (uint8_t) (sum & 0x7f);
}

std::optional<Bytes> unpack (const Frame& f)
{
    const size_t n = f.length;
    // The group count must match n exactly: n=9 needs (9+6)/7*8 = 16 group bytes, a body of 17;
    // n=0 needs the checksum byte alone. The empty test comes first so `size() - 1` cannot wrap.
    if (f.body.empty() || f.body.size() - 1 != (n + 6) / 7 * 8)
        return std::nullopt;
    auto out = rebuild (f.body.data() + 1, n);
    if (checksumOf (out) != f.body[0])
        return std::nullopt;
    return out;
}

bool isStrictUtf8 (const uint8_t* s, size_t count)
{
    for (size_t i = 0; i < count;)
    {
        const uint8_t b = s[i];
        size_t length;
        uint32_t c, least;
        // ASCII takes one byte; a lead byte fixes the length, its own payload bits and the least
        // code point that length may encode.
        if (b < 0x80) { ++i; continue; }
        if ((b & 0xe0) == 0xc0) length = 2, c = b & 0x1fu, least = 0x80;
        else if ((b & 0xf0) == 0xe0) length = 3, c = b & 0x0fu, least = 0x800;
        else if ((b & 0xf8) == 0xf0) length = 4, c = b & 0x07u, least = 0x10000;
        else return false;
        if (i + length > count)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3fu);
        }
        // C0 80 decodes to 0, below 80, so it is overlong; ED A0 80 is D800, a surrogate; both
        // fail.
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

bool areDataBytes (const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] & 0x80)
            return false;
    return true;
}

Bytes encipher (const Bytes& plain, const char* key)
{
    const size_t k = std::strlen (key);
    Bytes out (plain);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (uint8_t) (out[i] ^ (uint8_t) key[(4 + i) % k]);
    return out;
}

Bytes keyedFile (const Bytes& payload, const char* key)
{
    Bytes plain (key, key + std::strlen (key));
    // The separator byte between the key and the payload.
    plain.push_back (0x00);
    plain.insert (plain.end(), payload.begin(), payload.end());
    return encipher (plain, key);
}

std::optional<Bytes> keyedPayload (const Bytes& file, const char* key)
{
    const size_t k = std::strlen (key);
    const auto plain = decipher (file, key);
    if (plain.size() < k + 1 || std::memcmp (plain.data(), key, k) != 0)
        return std::nullopt;
    // The byte after the key is dropped whatever its value.
    return Bytes (plain.begin() + (long) k + 1, plain.end());
}

//==============================================================================
void becomeMessageThread()
{
    // Made once and never deleted, so the framework stays up for every input of the process.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI(); // lives as long as the process
    juce::ignoreUnused (initialiser);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

namespace
{
// Reports vanish; every question gets the cautious answer.
struct QuietDialogs : Dialogs
{
    void showMessage (DialogIcon, const juce::String&, const juce::String&) override {}
    // Every question gets the answer that does nothing: cancel, no file, no name.
    bool showOkCancel (DialogIcon, const juce::String&, const juce::String&) override { return false; }
    Answer showYesNoCancel (DialogIcon, const juce::String&, const juce::String&) override { return cancel; }
    juce::Array<juce::File> chooseFilesToOpen (const juce::String&, ChooserKind, const juce::String&) override
    {
        return {};
    }
    juce::File chooseFolder (const juce::String&, ChooserKind) override { return {}; }
    juce::File chooseFileToSave (const juce::String&, ChooserKind, const juce::String&, const juce::String&) override { return {}; }
    bool askForName (const juce::String&, const juce::String&, juce::String&) override { return false; }
};
} // namespace

void silenceDialogs()
{
    // Static, so the pointer handed to `setDialogs` stays valid for the whole run.
    static QuietDialogs quiet;
    setDialogs (&quiet);
}

//==============================================================================
Bytes MessageMaker::make (FuzzedDataProvider& input, const Bytes& inFlight) const
{
    // The strict maker check: an in-flight message that isn't one of our frames leaves every
    // sequence number random.
    const auto sent = readFrame (inFlight);
    // Each lambda consumes fuzzer bytes only when called, so the order of calls fixes which bytes
    // feed which field.
    auto sequence = [&] {
        // Mostly the number of the message in flight, as an answer carries it.
        if (sent && input.ConsumeIntegralInRange<int> (0, 7) != 0)
            return sent->sequence;
        return (uint8_t) input.ConsumeIntegralInRange<int> (0, 127);
    };
    auto payloadBytes = [&] (size_t most) {
        auto bytes = input.ConsumeBytes<uint8_t> (input.ConsumeIntegralInRange<size_t> (0, most));
        return Bytes (bytes.begin(), bytes.end());
    };
    auto anyCommand = [&] {
        if (! commands.empty() && input.ConsumeBool())
            return commands[input.ConsumeIntegralInRange<size_t> (0, commands.size() - 1)];
        return (uint8_t) input.ConsumeIntegralInRange<int> (0, 127);
    };

    // Values 0 to 4 fall to `default`, so half the choices are well-formed answers.
    switch (input.ConsumeIntegralInRange<int> (0, 9))
    {
        default: // a well-formed answer
        {
            static constexpr uint8_t statuses[] = { 0x00, 0xff, 0xfe, 0xfd };
            const auto seq = sequence();
            if (dataAnswers)
                return frame (seq, anyCommand(), payloadBytes (16), true);
            // One answer in ten carries no payload, packed unless answers are raw.
            if (input.ConsumeIntegralInRange<int> (0, 9) == 0)
                return frame (seq, answerCommand, {}, ! rawAnswers);
            if (rawAnswers)
                return frame (seq, answerCommand, { (uint8_t) (input.ConsumeIntegral<uint8_t>() & 0x7f) }, false);
            // Half the time one of four listed statuses, otherwise any byte, bit 7 included;
            // packing splits it into data bytes.
            const uint8_t status = input.ConsumeBool() ? statuses[input.ConsumeIntegralInRange<int> (0, 3)]
                                                       : input.ConsumeIntegral<uint8_t>();
            return frame (seq, answerCommand, { status }, true);
        }
        case 5: // a frame of the exchange's commands, packed, and maybe damaged
        {
            const auto seq = sequence();
            const auto command = anyCommand();
            auto message = frame (seq, command, payloadBytes (maxPackedPayload), true);
            switch (input.ConsumeIntegralInRange<int> (0, 5))
            {
                // Byte 9 of a packed frame is its checksum.
                case 1: message[9] ^= 0x01; break;                         // checksum
                // A packed frame with an empty payload is 11 bytes; only a longer one has a group
                // byte to remove.
                case 2: if (message.size() > 11) message.erase (message.end() - 2); break; // a group cut short
                case 3: message.insert (message.end() - 1, 0x00); break;  // one byte too many
                case 4: message[7] = (uint8_t) input.ConsumeIntegralInRange<int> (0, 127); break; // length lies
                // Byte 10 is the first group byte.
                case 5: if (message.size() > 10) message[10] |= 0x80; break; // not a data byte
                default: break;
            }
            return message;
        }
        case 6: // raw SysEx of any length
        {
            Bytes message { 0xf0 };
            for (auto b : payloadBytes (64))
                message.push_back (b & 0x7f);
            message.push_back (0xf7);
            return message;
        }
        case 7: // more than a message buffer holds
        {
            // 40 raw bytes make a 50-byte message.
            auto message = frame (sequence(), anyCommand(), Bytes (40, 0x11), false);
            return message;
        }
        case 8: // what else travels on the cable
        {
            static const Bytes shortMessages[] = { { 0xfe }, { 0xf8 }, { 0x90, 0x3c, 0x64 }, { 0x80, 0x3c, 0x00 },
                                                   { 0xc0, 0x05 } };
            return shortMessages[input.ConsumeIntegralInRange<size_t> (0, std::size (shortMessages) - 1)];
        }
        case 9: // a frame with a raw payload
            return frame (sequence(), anyCommand(), payloadBytes (38), false);
    }
}

//==============================================================================
Peer::Peer (VirtualMidiPorts& ports, const juce::String& name)
{
    source = ports.addSource (name);
    sink = ports.addSink (name, [this] (const juce::MidiMessage& m) {
        // The bytes are copied and logged under the lock; `onMessage` runs after it is released.
        Bytes bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
        {
            const std::lock_guard<std::mutex> lock (mutex);
            log.push_back (bytes);
        }
        if (onMessage)
            onMessage (bytes);
    });
}

void Peer::send (const Bytes& message)
{
    // An empty message is dropped rather than sent.
    if (! message.empty())
        source->send (juce::MidiMessage (message.data(), (int) message.size(), 0.0));
}

std::vector<Bytes> Peer::received() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A copy, so the caller reads it without the lock.
    return log;
}

size_t Peer::receivedCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return log.size();
}

Answerer::Answerer (Peer& p, FuzzedDataProvider& in, MessageMaker m, bool keep, size_t most, const char* name)
    : peer (p), input (in), maker (std::move (m)), keepGoing (keep), limit (most), exchangeName (name)
{
    // Read without the lock: a finding ends the process, on whichever thread.
    setFindingContext ([this] { return log.describe(); });
}

Answerer::~Answerer()
{
    // The context captures `this`; it must not outlive the Answerer.
    setFindingContext (nullptr);
}

void Answerer::answer (const Bytes& programMessage)
{
    std::vector<Bytes> answers;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        log.events.push_back ({ true, programMessage });
        // The message is counted and logged first, so with a limit of 30 the 31st triggers the
        // finding and shows in the exchange.
        if (++programMessages > limit)
            finding ("the %s never ends: the program sent more than %zu messages", exchangeName, limit);

        // Fuzzer bytes left: fresh answers. None left: silence, or replay the last answers.
        if (input.remaining_bytes() > 0)
        {
            const int count = input.ConsumeIntegralInRange<int> (0, 3);
            for (int i = 0; i < count; ++i)
                answers.push_back (maker.make (input, programMessage));
            if (! answers.empty())
                lastAnswers = answers;
        }
        else if (keepGoing)
        {
            answers = lastAnswers;
            for (auto& a : answers)
                if (readFrame (a, true) && programMessage.size() > 6)
                    a[6] = programMessage[6];
        }
        for (auto& a : answers)
            log.events.push_back ({ false, a });
    }
    // Sent after the lock is released, in the order logged.
    for (auto& a : answers)
        peer.send (a);
}

Exchange Answerer::exchange() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return log;
}

std::vector<Bytes> Exchange::sentByProgram() const
{
    std::vector<Bytes> sent;
    for (auto& e : events)
        if (e.fromProgram)
            sent.push_back (e.bytes);
    return sent;
}

std::string Exchange::describe() const
{
    std::string text;
    for (auto& e : events)
    {
        text += e.fromProgram ? "program:" : "peer:   ";
        char hex[4];
        for (auto b : e.bytes)
            std::snprintf (hex, sizeof (hex), " %02X", b), text += hex;
        text += "\n";
    }
    return text;
}

bool Exchange::answeredBefore (size_t next, const std::function<bool (const Bytes&)>& isGoOn) const
{
    size_t programMessages = 0;
    for (auto& e : events)
    {
        // Post-increment: with `next` = 2 and events P0, R, P1, P2, an accepting R is found before
        // P2 is reached.
        if (e.fromProgram && programMessages++ == next)
            return false;
        if (! e.fromProgram && isGoOn (e.bytes))
            return true;
    }
    return false;
}

void InstrumentInput::handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message)
{
    // Active Sensing is dropped before any handler sees it.
    if (message.isActiveSense())
        return;
    handleSettingsReply (message);
    dispatchToLivePresets (message);
}

juce::File scratchFolder()
{
    // Built on the first call and removed at process exit; the UUID gives each process its own
    // folder.
    static const struct Folder
    {
        Folder()
        {
            file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("quarzwell-fuzz-" + juce::Uuid().toString());
            file.createDirectory();
        }
        ~Folder() { file.deleteRecursively(); }
        juce::File file;
    } folder;
    return folder.file;
}

void writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.replaceWithData (data, size);
    // Empty data leaves no file, so `create` makes an empty one.
    file.create(); // replaceWithData deletes the file when given no bytes
}

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        // A signed difference still works when the millisecond counter wraps past `end`; the
        // condition is tested once more so work done in the last pump counts.
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return condition();
        // Pumps the message loop for at most 2 ms per turn.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}
} // namespace fuzzing
