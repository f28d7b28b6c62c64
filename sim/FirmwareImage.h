#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The firmware image as the simulated boot loader takes it. The program never
// looks inside; the boot loader refuses a damaged image by its header:
//   "QZFW" | 4 version bytes | code length (32-bit little-endian) | CRC-32 of the code | code
namespace FirmwareImage
{
inline constexpr uint8_t magic[4] = { 'Q', 'Z', 'F', 'W' };
inline constexpr int headerSize = 16;
// The LPC2368's flash: no image can be larger.
inline constexpr int maxImageSize = 512 * 1024;

uint32_t crc32 (const uint8_t* bytes, size_t size);

juce::MemoryBlock make (const uint8_t version[4], const void* code, size_t codeSize);

// True with the image's version when it is whole; false with the reason.
bool check (const void* image, size_t size, uint8_t version[4], juce::String& problem);

// The code of the release that ships with the program (1.0.2.1): fixed bytes
// that stand in for the real thing.
juce::MemoryBlock releaseCode();
inline constexpr uint8_t releaseVersion[4] = { 1, 0, 2, 1 };
} // namespace FirmwareImage
