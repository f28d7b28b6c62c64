/*
 * Builds and checks firmware images. make() writes a 16-byte header (magic, version, little-endian
 * code length, CRC-32 of the code) followed by the code. check() reads the same fields back in
 * that order and refuses the image at the first one that does not hold. Both use the same crc32(),
 * so an untouched image from make() passes check(). releaseCode() supplies the bytes for the
 * shipped release.
 */
#include "FirmwareImage.h"

#include <array>
#include <cstring>

namespace FirmwareImage
{
namespace
{
std::array<uint32_t, 256> makeCrcTable()
{
    // Entry i is byte i put through the eight shift-and-xor steps, so crc32() handles a whole byte
    // per lookup.
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Least significant byte first: 0x12345678 is written as 78 56 34 12.
void putLE32 (uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (v >> (8 * i));
}

uint32_t getLE32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}
} // namespace

uint32_t crc32 (const uint8_t* bytes, size_t size)
{
    static const auto table = makeCrcTable();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    // Because c starts from all ones and the result is inverted, an empty input yields 0.
    return c ^ 0xffffffffu;
}

juce::MemoryBlock make (const uint8_t version[4], const void* code, size_t codeSize)
{
    juce::MemoryBlock image (headerSize + codeSize, true);
    auto* p = static_cast<uint8_t*> (image.getData());
    std::memcpy (p, magic, 4);
    std::memcpy (p + 4, version, 4);
    putLE32 (p + 8, (uint32_t) codeSize);
    putLE32 (p + 12, crc32 (static_cast<const uint8_t*> (code), codeSize));
    // The copy is skipped for empty code, so code may then be null; the header still records
    // length 0.
    if (codeSize > 0)
        std::memcpy (p + headerSize, code, codeSize);
    return image;
}

bool check (const void* image, size_t size, uint8_t version[4], juce::String& problem)
{
    const auto* p = static_cast<const uint8_t*> (image);
    if (size < (size_t) headerSize || std::memcmp (p, magic, 4) != 0)
    {
        problem = "no firmware image header";
        return false;
    }
    const uint32_t length = getLE32 (p + 8);
    // The length must match the bytes after the header exactly. A 100-byte image carries 84 bytes
    // of code, so a header saying 90 is refused.
    if ((size_t) length != size - headerSize)
    {
        problem = "the image holds " + juce::String ((juce::int64) (size - headerSize)) + " bytes of code, its header "
                  + juce::String ((juce::int64) length);
        return false;
    }
    if (crc32 (p + headerSize, length) != getLE32 (p + 12))
    {
        problem = "the code does not match its CRC-32";
        return false;
    }
    std::memcpy (version, p + 4, 4);
    return true;
}

juce::MemoryBlock releaseCode()
{
    juce::MemoryBlock code (48 * 1024);
    // A fixed seed gives the same 48 KiB on every call.
    juce::Random random (0x1021);
    for (size_t i = 0; i < code.getSize(); ++i)
        code[i] = (char) random.nextInt (256);
    return code;
}
} // namespace FirmwareImage
