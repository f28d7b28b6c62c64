#pragma once

#include <cstdint>

// The frame of every SysEx message between the program and the instrument:
//   F0 | 00 i1 i2 | 04 | b | seq | n | command | payload | F7
// The payload travels raw (n bytes) or packed (a checksum and ceil(n/7)
// groups of 8 seven-bit bytes); the command decides which.

// The maker's three-byte MIDI manufacturer ID (extended form).
inline constexpr uint8_t manufacturerId[3] = { 0x00, 0x22, 0x51 };

inline constexpr int sysExHeaderSize = 9;    // F0 .. command
inline constexpr int sysExBufferCapacity = 48;
inline constexpr int maxPackedPayload = 28;  // 4 groups: 43 bytes in all

// Bytes needed for n payload bytes in packed form (without the checksum).
constexpr int packedSize (int n) { return (n + 6) / 7 * 8; }

// One whole message, F0 to F7, in a fixed 48-byte buffer. Writes that would
// not fit are cut at the buffer's end.
struct SysExBuffer
{
    int length = 0;
    uint8_t data[sysExBufferCapacity] = {};

    // Frames one message with the next value of the global sequence counter.
    void build (uint8_t command, const uint8_t* payload, int n, uint8_t byte5, bool packed);
    // The same frame with a given sequence number; the counter is left alone.
    // (Used by peers that keep their own count, like the simulated instrument.)
    // A raw payload byte above 7F builds nothing: the buffer stays empty.
    void buildWithSequence (uint8_t sequence, uint8_t command, const uint8_t* payload, int n, uint8_t byte5, bool packed);

    void append (const uint8_t* bytes, int count);
    void appendPacked (const uint8_t* payload, int n);

    // Clears n bytes of output, then decodes n bytes whose checksum is at
    // `position` and whose groups follow it, `packedLength` bytes long.
    // Returns decode7Bit's result; -1 also when the groups lie outside the message.
    int unpackAt (uint8_t* output, int n, int position, int packedLength) const;

    // Copies a received message in; false (and an empty buffer) when it does not fit.
    bool assign (const uint8_t* bytes, int count);

    uint8_t at (int i) const { return data[i]; }
    const uint8_t* getData() const { return data; }
    int size() const { return length; }
    bool isEmpty() const { return length == 0; }
};

// Packs n source bytes into ceil(n/7) groups of 8. `room` gives the space in
// `output` and returns the bytes written. 0, or -1 when they don't fit.
int encode7Bit (const uint8_t* source, int n, uint8_t* output, int& room, uint8_t& checksum);

// Rebuilds n bytes from `packedLength` group bytes. 0; -1 when the length is
// not ceil(n/7) x 8 (nothing written); -3 when the checksum does not match.
int decode7Bit (const uint8_t* groups, int n, int packedLength, uint8_t* output, uint8_t checksum);

// The rolling sequence number (0..127) that every built message carries.
int getSequence();
void setSequence (int value);
