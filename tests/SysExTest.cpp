/*
 * Checks the seven-bit SysEx frame byte for byte: F0, the maker ID, 04 01, the sequence number at
 * index 6, the payload length, the command, then either the raw payload or, when packed, a
 * checksum and eight-byte groups, closed by F7. build takes its sequence number from a shared
 * counter that setSequence presets and that each successful build moves on modulo 128. encode7Bit
 * and decode7Bit are tested on their own, and SysExBuffer's capacity and bounds checks last.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using testing_support::frameBytes;

namespace
{
// The bytes from getData up to size, so that a whole frame compares as a vector.
std::vector<uint8_t> bytesOf (const SysExBuffer& b) { return { b.getData(), b.getData() + b.size() }; }

// One frame: the sequence to preset, the command, the payload, whether it is packed, and the exact
// bytes expected.
struct WorkedExample
{
    const char* what;
    int sequence;
    uint8_t command;
    std::vector<uint8_t> payload;
    bool packed;
    std::vector<uint8_t> expected;
};
} // namespace

TEST (SysExFrame, WorkedExamplesByteForByte)
{
    std::vector<uint8_t> sixteen;
    for (uint8_t b = 1; b <= 0x10; ++b)
        sixteen.push_back (b);

    // Packed groups hold each byte shifted right by one, with the dropped low bits in the group's
    // eighth byte. For "abc", 61 62 63 give 30 31 31, low bits 1 0 1 give 05, and the checksum
    // (0x61+0x62+0x63) & 0x7f = 0x26 comes first.
    const WorkedExample examples[] = {
        { "get request", 0x12, 0x06, {}, false, frameBytes ({ 0x04, 0x01, 0x12, 0x00, 0x06 }) },
        { "set request", 0x13, 0x07, { 0x09 }, false, frameBytes ({ 0x04, 0x01, 0x13, 0x01, 0x07, 0x09 }) },
        { "ack 00", 0x05, 0x18, { 0x00 }, true,
          frameBytes ({ 0x04, 0x01, 0x05, 0x01, 0x18, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x00 }) },
        { "ack FF", 0x05, 0x18, { 0xff }, true,
          frameBytes ({ 0x04, 0x01, 0x05, 0x01, 0x18, 0x7f, 0x7f, 0, 0, 0, 0, 0, 0, 0x01 }) },
        { "abc", 0x02, 0x16, { 0x61, 0x62, 0x63 }, true,
          frameBytes ({ 0x04, 0x01, 0x02, 0x03, 0x16, 0x26, 0x30, 0x31, 0x31, 0, 0, 0, 0, 0x05 }) },
        { "sixteen", 0x01, 0x16, sixteen, true,
          frameBytes ({ 0x04, 0x01, 0x01, 0x10, 0x16, 0x08, 0x00, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x55, 0x04,
                        0x04, 0x05, 0x05, 0x06, 0x06, 0x07, 0x2a, 0x07, 0x08, 0, 0, 0, 0, 0, 0x01 }) },
    };

    for (const auto& example : examples)
    {
        SCOPED_TRACE (example.what);
        setSequence (example.sequence);
        SysExBuffer buffer;
        buffer.build (example.command, example.payload.data(), (int) example.payload.size(), 0x01, example.packed);
        EXPECT_EQ (bytesOf (buffer), example.expected);
        EXPECT_EQ (getSequence(), (example.sequence + 1) % 128);

        if (example.packed)
        {
            // A receiver reads it back with unpackAt at position 9.
            std::vector<uint8_t> decoded (example.payload.size(), 0xee);
            // Index 9 holds the checksum; size minus 11 leaves out the nine header bytes, that
            // checksum and F7, giving the group bytes, 8 for "ack 00".
            EXPECT_EQ (buffer.unpackAt (decoded.data(), (int) decoded.size(), 9, buffer.size() - 11), 0);
            EXPECT_EQ (decoded, example.payload);
        }
    }
}

TEST (SysExFrame, SequenceWrapsFrom127To0)
{
    setSequence (126);
    SysExBuffer a, b, c;
    a.build (0x06, nullptr, 0, 0x01, false);
    b.build (0x06, nullptr, 0, 0x01, false);
    c.build (0x06, nullptr, 0, 0x01, false);
    // Index 6 is the sequence byte: 126 and 127, then 0 after the wrap.
    EXPECT_EQ (a.at (6), 126);
    EXPECT_EQ (b.at (6), 127);
    EXPECT_EQ (c.at (6), 0);
}

TEST (SysExFrame, BuildWithSequenceLeavesTheCounterAlone)
{
    setSequence (40);
    SysExBuffer buffer;
    buffer.buildWithSequence (99, 0x05, nullptr, 0, 0x01, false);
    EXPECT_EQ (buffer.at (6), 99);
    EXPECT_EQ (getSequence(), 40);
}

TEST (SysExFrame, ARawDataByteWithBitSevenBuildsNothing)
{
    for (uint8_t bad : { (uint8_t) 0x80, (uint8_t) 0xff })
    {
        SCOPED_TRACE ((int) bad);
        setSequence (20);
        SysExBuffer buffer;
        buffer.build (0x05, &bad, 1, 0x01, false);
        EXPECT_TRUE (buffer.isEmpty());
        // A refused build leaves the counter where it was.
        EXPECT_EQ (getSequence(), 20) << "no sequence number spent";
        const uint8_t mixed[3] = { 0x01, bad, 0x02 };
        buffer.buildWithSequence (3, 0x05, mixed, 3, 0x01, false);
        EXPECT_EQ (buffer.size(), 0);

        // Packed, the same bytes travel as seven-bit groups.
        buffer.build (0x16, mixed, 3, 0x01, true);
        // Nine header bytes, the checksum, one group of eight, and F7.
        ASSERT_EQ (buffer.size(), 9 + 1 + 8 + 1);
        // Every byte between F0 and F7 stays below 0x80.
        for (int i = 1; i < buffer.size() - 1; ++i)
            EXPECT_LT (buffer.at (i), 0x80) << i;
    }
    SysExBuffer edge;
    const uint8_t top = 0x7f;
    edge.build (0x05, &top, 1, 0x01, false);
    // Unpacked, 0x7f is sent as it is and takes no checksum: 9 + 1 + F7.
    EXPECT_EQ (edge.size(), 11);
    EXPECT_EQ (edge.at (9), 0x7f);
}

TEST (SevenBitPacking, SevenBytesMakeOneGroupEightMakeTwo)
{
    const uint8_t source[8] = { 0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0xff };
    uint8_t out[16];
    uint8_t checksum = 0;

    // room goes in as the space in out and comes back as the bytes written.
    int room = sizeof (out);
    ASSERT_EQ (encode7Bit (source, 7, out, room, checksum), 0);
    EXPECT_EQ (room, 8);
    EXPECT_EQ (out[0], 0x40);
    EXPECT_EQ (out[7], 0x55); // the low bits of 81 83 85 87 at bits 0, 2, 4, 6

    room = sizeof (out);
    ASSERT_EQ (encode7Bit (source, 8, out, room, checksum), 0);
    // Eight bytes need two groups; the lone 0xff gives 7f and, in the second group's last byte,
    // low bit 01.
    EXPECT_EQ (room, 16);
    EXPECT_EQ (out[8], 0x7f);
    for (int i = 9; i <= 14; ++i)
        EXPECT_EQ (out[i], 0) << i;
    EXPECT_EQ (out[15], 0x01);

    int sum = 0;
    for (auto b : source)
        sum += b;
    EXPECT_EQ (checksum, sum & 0x7f);

    uint8_t back[8] = {};
    EXPECT_EQ (decode7Bit (out, 8, 16, back, checksum), 0);
    EXPECT_EQ (std::vector<uint8_t> (back, back + 8), std::vector<uint8_t> (source, source + 8));
}

TEST (SevenBitPacking, RefusalsAndCorruption)
{
    const uint8_t source[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint8_t out[16] = {};
    uint8_t checksum = 0;

    int room = 15; // one short of two groups
    // Refused with -1, room left unchanged.
    EXPECT_EQ (encode7Bit (source, 8, out, room, checksum), -1);
    EXPECT_EQ (room, 15);

    room = 16;
    ASSERT_EQ (encode7Bit (source, 8, out, room, checksum), 0);

    uint8_t back[8] = { 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa };
    // decode7Bit returns -1 when the group length does not match the count.
    EXPECT_EQ (decode7Bit (out, 8, 8, back, checksum), -1) << "8 bytes need 16 group bytes";
    EXPECT_EQ (back[0], 0xaa) << "nothing written on a length mismatch";
    // Seven bytes fit in the first group alone, checked against their own checksum.
    EXPECT_EQ (decode7Bit (out, 7, 8, back, (uint8_t) ((1 + 2 + 3 + 4 + 5 + 6 + 7) & 0x7f)), 0);

    out[2] ^= 0x10; // a corrupted group still decodes, but fails the checksum
    EXPECT_EQ (decode7Bit (out, 8, 16, back, checksum), -3);
    // The flipped bit 0x10 of a shifted byte comes back shifted left, as 0x20.
    EXPECT_EQ (back[2], 3 ^ 0x20);
}

TEST (SysExBuffer, NeverOverflowsAndNeverReadsPastAMessage)
{
    std::vector<uint8_t> big (60, 0x11);
    SysExBuffer buffer;
    // Sixty bytes exceed the buffer, so assign refuses and leaves it empty.
    EXPECT_FALSE (buffer.assign (big.data(), (int) big.size()));
    EXPECT_EQ (buffer.size(), 0);

    buffer.append (big.data(), 40);
    buffer.append (big.data(), 40);
    // append stops at the capacity rather than growing past it.
    EXPECT_EQ (buffer.size(), sysExBufferCapacity);

    // Groups announced beyond the message's end are refused, not read.
    const auto small = frameBytes ({ 0x04, 0x01, 0x00, 0x01, 0x18, 0x00 });
    ASSERT_TRUE (buffer.assign (small.data(), (int) small.size()));
    uint8_t out[7];
    // The frame carries one byte after its command, so eight group bytes from index 9 would run
    // past its end.
    EXPECT_EQ (buffer.unpackAt (out, 7, 9, 8), -1);

    // The largest packed payload, 28 bytes, fills 43 bytes.
    uint8_t payload[28] = {};
    buffer.build (0x03, payload, 28, 0x01, true);
    // 28 bytes make four groups: 9 + 1 + 32 + 1 = 43.
    EXPECT_EQ (buffer.size(), 43);
    EXPECT_EQ (buffer.at (42), 0xf7);
}
