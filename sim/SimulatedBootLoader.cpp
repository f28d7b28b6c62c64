/*
 * Simulates the instrument's boot loader one message at a time. An Identity Request is answered
 * once the boot-late count runs out. A start frame clears the collected image, chunk frames are
 * unpacked and appended, and an end frame checks the image and, when whole, installs its version
 * and leaves the boot loader. BootLoaderState carries the image and the fault counters between
 * calls. Fault options decide, per message position, whether an answer is withheld, replaced or
 * garbled.
 */
#include "SimulatedInstrument.h"

#include "FirmwareImage.h"
#include "device/SysEx.h"

#include <cstring>

// The instrument's boot loader: it answers the Identity Request with member
// code 01 03, takes a firmware image as start, chunks and end, and installs it.
namespace
{
enum : uint8_t
{
    startCommand = 0x01,
    endCommand = 0x02,
    chunkCommand = 0x03,
    replyCommand = 0x04
};

enum : uint8_t
{
    accepted = 0x00,
    acceptedFD = 0xfd,
    sendAgain = 0xfe,
    flashFull = 0x10 // no status the program knows: it keeps waiting
};
} // namespace

bool BootLoaderOptions::handles (const juce::String& name)
{
    return name == "boot-late" || name.startsWith ("bl-");
}

bool BootLoaderOptions::parse (const juce::String& item, BootLoaderOptions& options, juce::String& error)
{
    const OptionItem option (item, error);
    const auto& name = option.name;
    auto count = [&] (int& target) { return option.number (target, 0, 999999); };
    auto flag = [&] (bool& target) { return option.flag (target); };

    if (name == "boot-late") return count (options.lateStart);
    if (name == "bl-stop-after") return count (options.stopAfter);
    if (name == "bl-fault-chunk") return count (options.faultMessage);
    if (name == "bl-send-again") return count (options.sendAgain);
    if (name == "bl-garbled") return count (options.garbled);
    if (name == "bl-send-again-each") return flag (options.sendAgainEach);
    if (name == "bl-stray-replies") return flag (options.strayReplies);
    if (name == "bl-fd") return flag (options.fdStatus);
    error = "Unknown simulator option \"" + name + "\".";
    return false;
}

juce::StringArray BootLoaderOptions::describe()
{
    return { "boot-late=N", "bl-stop-after=N", "bl-fault-chunk=C", "bl-send-again=N", "bl-send-again-each", "bl-garbled=N", "bl-stray-replies", "bl-fd" };
}

//==============================================================================
void SimulatedInstrument::handleBootLoaderMessage (const uint8_t* d, int size)
{
    auto& state = bootLoaderState;
    const auto& faults = options.bootLoader;
    // On the first message since the last install, every counter and the image start from zero.
    if (! state.running)
    {
        state = BootLoaderState();
        state.running = true;
    }

    // A six-byte universal non-real-time Identity Request: F0 7E <device> 06 01 F7.
    if (size == 6 && d[1] == 0x7e && d[3] == 0x06 && d[4] == 0x01)
    {
        // Post-increment: with boot-late=2 the first two requests are ignored and the third is
        // answered.
        if (state.identityRequests++ >= faults.lateStart)
            answerIdentityRequest (options);
        return;
    }

    // Our frame: F0 00 i1 i2 04 b seq n command ... F7
    if (size < 10 || std::memcmp (d + 1, manufacturerId, 3) != 0 || d[size - 1] != 0xf7)
        return;
    const uint8_t sequence = d[6];
    const uint8_t command = d[8];

    auto reply = [&] (uint8_t seq, uint8_t status, bool withPayload = true) {
        SysExBuffer buffer;
        buffer.buildWithSequence (seq, replyCommand, &status, withPayload ? 1 : 0, 0x01, true);
        answer (juce::MidiMessage (buffer.getData(), buffer.size(), 0.0), options);
    };

    // Faults that aim at one message; false when they took its answer.
    auto answerWithFaults = [&] (int position, uint8_t status) {
        // Once stopped, the loader stays silent without counting; with bl-stop-after=3 only the
        // first three calls get answers.
        if (faults.stopAfter >= 0 && state.answers >= faults.stopAfter)
            return;
        ++state.answers;
        // Each position is asked for again once, and the repeat then reaches the normal answer.
        if (faults.sendAgainEach && state.lastAskedAgain != position)
        {
            state.lastAskedAgain = position;
            reply (sequence, sendAgain);
            return;
        }
        if (position == faults.faultMessage)
        {
            if (faults.strayReplies && ! state.strayGiven)
            {
                state.strayGiven = true;
                // Sequence numbers are seven-bit: with sequence 5 these carry 69 and 4, the latter
                // being the one before.
                reply ((uint8_t) ((sequence + 64) & 0x7f), sendAgain);
                reply ((uint8_t) ((sequence + 127) & 0x7f), sendAgain);
            }
            // Any stray pair comes first; garbled replies are then used up before plain
            // send-agains.
            if (state.garbledGiven < faults.garbled)
            {
                // A send-again whose length byte promises a status that never came.
                ++state.garbledGiven;
                const uint8_t cut[] = { 0xf0, manufacturerId[0], manufacturerId[1], manufacturerId[2], 0x04, 0x01,
                                        sequence, 0x01, replyCommand, 0x7f, 0xf7 };
                answer (juce::MidiMessage (cut, (int) sizeof (cut), 0.0), options);
                return;
            }
            if (state.sendAgainGiven < faults.sendAgain)
            {
                ++state.sendAgainGiven;
                reply (sequence, sendAgain);
                return;
            }
        }
        if (options.noise)
            schedule (juce::MidiMessage::midiClock(), options.replyDelayMs);
        // With bl-fd an accept becomes status FD, and for position 0 (the start) the reply carries
        // no payload.
        if (faults.fdStatus && status == accepted)
            reply (sequence, acceptedFD, position != 0);
        else
            reply (sequence, status);
    };

    if (command == startCommand)
    {
        // Only the image and chunk bookkeeping reset here; fault counters carry over to a new
        // start.
        state.image.clear();
        state.chunksTaken = 0;
        state.lastChunkSequence = -1;
        answerWithFaults (0, accepted);
        return;
    }

    if (command == chunkCommand)
    {
        // n is the count of unpacked bytes the frame carries; position is the 1-based number of
        // the chunk it would become.
        const int n = d[7];
        const int position = state.chunksTaken + 1;
        uint8_t bytes[maxPackedPayload];
        SysExBuffer chunk;
        // A bad count or a frame that fails to unpack is answered with send-again, passing through
        // the faults like any other answer.
        if (n < 1 || n > maxPackedPayload || ! chunk.assign (d, size) || chunk.unpackAt (bytes, n, 9, size - 11) != 0)
        {
            answerWithFaults (position, sendAgain); // damaged on the way: once more, please
            return;
        }
        // Compared with the last stored sequence only, and answered without the faults, so this
        // answer never counts toward bl-stop-after.
        if (sequence == state.lastChunkSequence)
        {
            reply (sequence, accepted); // taken already: acknowledged, not stored twice
            return;
        }
        // Asked for again: the copy that comes next is the one stored.
        const bool faultPending = position == faults.faultMessage
                                  && (state.sendAgainGiven < faults.sendAgain || state.garbledGiven < faults.garbled);
        // While a fault aimed at this chunk is still owed, this copy is dropped and the faults
        // give the answer, so the sender has to send it again.
        if (faultPending)
        {
            answerWithFaults (position, accepted);
            return;
        }
        // A chunk that would take the image past 512 KiB is not kept and gets the flashFull
        // status.
        if ((int) state.image.size() + n > FirmwareImage::maxImageSize)
        {
            answerWithFaults (position, flashFull);
            return;
        }
        state.image.insert (state.image.end(), bytes, bytes + n);
        state.lastChunkSequence = sequence;
        ++state.chunksTaken;
        answerWithFaults (position, accepted);
        return;
    }

    if (command == endCommand)
    {
        // No answer to the end: the image is checked and, when whole, installed,
        // and the instrument restarts into its new firmware.
        uint8_t version[4];
        // A refused image leaves the boot loader running, with its state kept and the reason in
        // installProblem.
        if (! FirmwareImage::check (state.image.data(), state.image.size(), version, state.installProblem))
            return;
        std::memcpy (options.version, version, 4);
        inBootLoader = false;
        state.running = false;
    }
}
