// The SysEx frame and its 7-bit packing: every received message is copied into
// a message buffer and its packed payload unpacked, as the transfer engines do;
// the outcome is compared with this target's own reading of the format. The
// same bytes, taken as a payload, are framed and compared with our own framing.

#include "FuzzSupport.h"

#include "device/SysEx.h"

#include <cstring>

using namespace fuzzing;

namespace
{
// What unpacking must give for n bytes whose checksum is at `position` of the
// message and whose groups run from there to the byte before F7.
struct Expected
{
    int result;   // 0, -1 (groups don't fit n or lie outside), -3 (checksum)
    Bytes bytes;  // rebuilt bytes (for 0 and -3)
};

Expected expectedUnpack (const uint8_t* m, int size, int n, int position, int packedLength)
{
    if (position + 1 + packedLength > size || packedLength != (n + 6) / 7 * 8)
        return { -1, Bytes ((size_t) n, 0) };
    const auto rebuilt = rebuild (m + position + 1, (size_t) n);
    return { checksumOf (rebuilt) == m[position] ? 0 : -3, rebuilt };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A received message, as the engines keep it.
    SysExBuffer buffer;
    const bool fits = buffer.assign (data, (int) size);
    FUZZ_CHECK (fits == (size <= (size_t) sysExBufferCapacity), "assign took %zu bytes: %d", size, fits);
    FUZZ_CHECK (buffer.size() == (fits ? (int) size : 0), "assign kept %d of %zu bytes", buffer.size(), size);
    if (fits && size >= 11 && data[7] <= maxPackedPayload)
    {
        const int n = data[7];
        const int packedLength = (int) size - 11;
        uint8_t out[maxPackedPayload];
        std::memset (out, 0xaa, sizeof (out));
        const int result = buffer.unpackAt (out, n, 9, packedLength);
        const auto expected = expectedUnpack (data, (int) size, n, 9, packedLength);
        FUZZ_CHECK (result == expected.result, "unpacking n=%d from %zu bytes gave %d, not %d", n, size, result,
                    expected.result);
        FUZZ_CHECK (n == 0 || std::memcmp (out, expected.bytes.data(), (size_t) n) == 0,
                    "unpacking n=%d rebuilt other bytes", n);
    }

    // The same bytes as a payload: packed (up to 28 bytes), then raw (up to 38).
    const int sequence = getSequence();
    const Bytes payload (data, data + std::min<size_t> (size, maxPackedPayload));
    SysExBuffer packed;
    packed.build (0x16, payload.data(), (int) payload.size(), 0x01, true);
    const auto expectedPacked = frame ((uint8_t) sequence, 0x16, payload, true);
    FUZZ_CHECK (Bytes (packed.getData(), packed.getData() + packed.size()) == expectedPacked,
                "packing %zu bytes framed other bytes", payload.size());
    FUZZ_CHECK (getSequence() == (sequence + 1) % 128, "the sequence counter went from %d to %d", sequence,
                getSequence());
    FUZZ_CHECK (areDataBytes (packed.getData() + 1, (size_t) packed.size() - 2), "a packed frame carries a status byte");

    const Bytes raw (data, data + std::min<size_t> (size, sysExBufferCapacity - 10));
    SysExBuffer rawFrame;
    rawFrame.buildWithSequence (5, 0x05, raw.data(), (int) raw.size(), 0x01, false);
    if (areDataBytes (raw.data(), raw.size()))
        FUZZ_CHECK (Bytes (rawFrame.getData(), rawFrame.getData() + rawFrame.size()) == frame (5, 0x05, raw, false),
                    "a raw payload of %zu bytes framed other bytes", raw.size());
    else
        FUZZ_CHECK (rawFrame.isEmpty(), "a raw payload with a byte above 7F was framed");
    return 0;
}
