#include "SysEx.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// One global counter for the whole program. Only one thread at a time builds
// messages; the atomic keeps sanitizers and the odd overlap honest.
std::atomic<int> sysexSequence { 0 };

// Inside a SysEx every data byte keeps bit 7 clear: a raw byte with it set would
// end the message on a real link. (Packing clears it by construction.)
bool isDataBytes (const uint8_t* payload, int n, bool packed)
{
    if (packed || payload == nullptr)
        return true;
    for (int i = 0; i < n; ++i)
        if (payload[i] > 0x7f)
            return false;
    return true;
}
} // namespace

int getSequence() { return sysexSequence.load(); }
void setSequence (int value) { sysexSequence.store (value & 0x7f); }

void SysExBuffer::build (uint8_t command, const uint8_t* payload, int n, uint8_t byte5, bool packed)
{
    if (! isDataBytes (payload, n, packed))
    {
        length = 0; // and no sequence number spent on it
        return;
    }
    const int sequence = sysexSequence.load();
    sysexSequence.store ((sequence + 1) % 128);
    buildWithSequence ((uint8_t) sequence, command, payload, n, byte5, packed);
}

void SysExBuffer::buildWithSequence (uint8_t sequence, uint8_t command, const uint8_t* payload, int n, uint8_t byte5,
                                     bool packed)
{
    length = 0;
    if (! isDataBytes (payload, n, packed))
        return;
    const uint8_t header[sysExHeaderSize] = { 0xf0, manufacturerId[0], manufacturerId[1], manufacturerId[2], 0x04,
                                              byte5, sequence, (uint8_t) n, command };
    append (header, sysExHeaderSize);
    if (packed)
        appendPacked (payload, n);
    else
        append (payload, n);
    const uint8_t end = 0xf7;
    append (&end, 1);
}

void SysExBuffer::append (const uint8_t* bytes, int count)
{
    count = std::min (count, sysExBufferCapacity - length);
    if (count <= 0 || bytes == nullptr)
        return;
    std::memcpy (data + length, bytes, (size_t) count);
    length += count;
}

void SysExBuffer::appendPacked (const uint8_t* payload, int n)
{
    int room = sysExBufferCapacity - length - 2; // the checksum before, F7 after
    if (room < 0)
        return;
    uint8_t checksum = 0;
    if (encode7Bit (payload, n, data + length + 1, room, checksum) != 0)
        return; // senders keep within the buffer; nothing is written
    data[length] = checksum;
    length += room + 1;
}

int SysExBuffer::unpackAt (uint8_t* output, int n, int position, int packedLength) const
{
    std::memset (output, 0, (size_t) std::max (n, 0));
    if (position < 0 || packedLength < 0 || position + 1 + packedLength > length)
        return -1;
    return decode7Bit (data + position + 1, n, packedLength, output, data[position]);
}

bool SysExBuffer::assign (const uint8_t* bytes, int count)
{
    length = 0;
    if (count < 0 || count > sysExBufferCapacity)
        return false;
    append (bytes, count);
    return true;
}

int encode7Bit (const uint8_t* source, int n, uint8_t* output, int& room, uint8_t& checksum)
{
    const int needed = packedSize (n);
    if (n < 0 || room < needed)
        return -1;

    unsigned sum = 0;
    for (int g = 0; g * 7 < n; ++g)
    {
        uint8_t* group = output + g * 8;
        std::memset (group, 0, 8);
        for (int i = 0; i < 7 && g * 7 + i < n; ++i)
        {
            const uint8_t c = source[g * 7 + i];
            group[i] = (uint8_t) (c >> 1);
            group[7] |= (uint8_t) ((c & 1) << i);
            sum += c;
        }
    }
    checksum = (uint8_t) (sum & 0x7f);
    room = needed;
    return 0;
}

int decode7Bit (const uint8_t* groups, int n, int packedLength, uint8_t* output, uint8_t checksum)
{
    if (n < 0 || packedLength != packedSize (n))
        return -1;

    unsigned sum = 0;
    for (int k = 0; k < n; ++k)
    {
        const uint8_t* group = groups + (k / 7) * 8;
        const int i = k % 7;
        output[k] = (uint8_t) (((group[i] << 1) & 0xfe) | ((group[7] >> i) & 1));
        sum += output[k];
    }
    return (sum & 0x7f) == checksum ? 0 : -3;
}
