// The monitor's lines for the messages between the program and the instrument.

#include "cli/MessageText.h"
#include "device/SysEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a real frame with SysExBuffer::buildWithSequence from the sequence number, command byte,
// payload and packed flag, so each case checks describeMessage against the program's own encoding;
// the EXPECT_FALSE fails the test if the buffer refuses the input instead of letting an empty
// message through.
juce::MidiMessage frame (uint8_t sequence, uint8_t command, std::vector<uint8_t> payload, bool packed)
{
    SysExBuffer buffer;
    buffer.buildWithSequence (sequence, command, payload.data(), (int) payload.size(), 0x01, packed);
    EXPECT_FALSE (buffer.isEmpty());
    return juce::MidiMessage (buffer.getData(), buffer.size());
}

// Wraps hand-written bytes unchanged, for messages the frame builder does not make, such as
// identity exchanges, a cut-short reply and another maker's SysEx.
juce::MidiMessage bytes (std::vector<uint8_t> raw)
{
    return juce::MidiMessage (raw.data(), (int) raw.size());
}
} // namespace

TEST (MessageText, NamesEachMessageOfTheExchange)
{
    // Twenty-eight bytes of 0x55 serve as a full preset packet or firmware chunk, whose length the
    // line then reports as 28.
    const std::vector<uint8_t> full (28, 0x55);
    // Worked numbers from the table: the identity replies take the device id from their third byte
    // (0x01 gives 1, 0x7f gives 127); a receive-channel payload of 16 reads as all channels, while
    // transmit-channel 9 is shown as channel 10, one above the byte.
    const struct
    {
        juce::MidiMessage message;
        const char* line;
    } cases[] {
        { bytes ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }), "Identity Request" },
        { bytes ({ 0xf0, 0x7e, 0x01, 0x06, 0x02, 0x00, 0x22, 0x51, 0x04, 0x00, 0x01, 0x01, 1, 0, 2, 1, 0xf7 }),
          "Identity Reply: Quarzwell, firmware 1.0.2.1, device id 1" },
        { bytes ({ 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0x00, 0x22, 0x51, 0x04, 0x00, 0x01, 0x03, 0, 9, 0, 0, 0xf7 }),
          "Identity Reply: Quarzwell boot loader, version 0.9.0.0, device id 127" },
        { bytes ({ 0xf0, 0x7e, 0x00, 0x06, 0x02, 0x41, 0x10, 0x42, 0x01, 0x02, 0x03, 0x04, 1, 2, 3, 4, 0xf7 }),
          "Identity Reply of another device: maker 41 10 42, family 01 02, member 03 04, version 1.2.3.4" },
        { bytes ({ 0xf0, 0x7e, 0x01, 0x06, 0x02, 0x00, 0x22, 0xf7 }), "Identity Reply, cut short (8 bytes)" },
        { frame (5, 0x0b, { 2 }, false), "[seq 5] note-priority=2 (High)" },
        { frame (6, 0x06, {}, false), "[seq 6] get receive-channel" },
        { frame (7, 0x05, { 16 }, false), "[seq 7] receive-channel=all (all channels)" },
        { frame (8, 0x07, { 9 }, false), "[seq 8] transmit-channel=10 (channel 10)" },
        { frame (9, 0x1a, { 12 }, false), "[seq 9] dump slot 12" },
        { frame (10, 0x1b, { 127 }, false), "[seq 10] store in slot 127" },
        { frame (11, 0x19, {}, false), "[seq 11] preset dump request" },
        { frame (12, 0x15, {}, false), "[seq 12] preset transfer: start" },
        { frame (13, 0x16, full, true), "[seq 13] preset packet of 28 bytes" },
        { frame (14, 0x17, { 1, 2, 3 }, true), "[seq 14] last preset packet of 3 bytes" },
        { frame (15, 0x18, { 0xff }, true), "[seq 15] preset acknowledgement FF (send it again)" },
        { frame (16, 0x18, { 0xfd }, true), "[seq 16] preset acknowledgement FD (no data: the transfer ends)" },
        { frame (17, 0x18, {}, true), "[seq 17] preset acknowledgement without a code" },
        { frame (18, 0x00, {}, false), "[seq 18] enter the boot loader" },
        { frame (19, 0x01, {}, false), "[seq 19] firmware transfer: start" },
        { frame (20, 0x03, full, true), "[seq 20] firmware chunk of 28 bytes" },
        { frame (21, 0x04, { 0x00 }, true), "[seq 21] boot-loader reply 00 (accepted)" },
        { frame (22, 0x04, { 0xfe }, true), "[seq 22] boot-loader reply FE (send it again)" },
        { frame (23, 0x02, {}, false), "[seq 23] firmware transfer: end" },
        { frame (24, 0x30, {}, false), "[seq 24] Quarzwell message, command 30, 0 bytes" },
        { bytes ({ 0xfe }), "Active Sensing" },
        { bytes ({ 0xf0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xf7 }), "SysEx of 7 bytes" },
    };
    // The hex dump of the message goes into the failure output, so a wrong line shows which bytes
    // produced it.
    for (auto& c : cases)
        EXPECT_EQ (describeMessage (c.message), c.line) << hexOf (c.message);

    // Ordinary channel messages get a generic description; only its start is pinned down here.
    EXPECT_TRUE (describeMessage (juce::MidiMessage::noteOn (1, 60, (uint8_t) 100)).startsWith ("Note on"));
}

TEST (MessageText, ADamagedAcknowledgementSaysSo)
{
    // Announces one byte of payload but carries no packed group.
    const auto cut = bytes ({ 0xf0, 0x00, 0x22, 0x51, 0x04, 0x01, 0x05, 0x01, 0x18, 0x00, 0xf7 });
    // The sequence number is still read from the header, and the line says the code could not be
    // decoded instead of naming one.
    EXPECT_EQ (describeMessage (cut), "[seq 5] preset acknowledgement that cannot be decoded");
    // hexOf prints every byte, the F0 and F7 included, as upper-case pairs separated by single
    // spaces.
    EXPECT_EQ (hexOf (cut), "F0 00 22 51 04 01 05 01 18 00 F7");
}
