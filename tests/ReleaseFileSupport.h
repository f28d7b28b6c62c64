#pragma once

// Release files made as the build makes its own (sim/MakeRelease.cpp), with
// another version in the image or with one byte of it changed: the boot
// loader then refuses the image by its checksum.

#include "datafile/DataFile.h"
#include "sim/FirmwareImage.h"

#include <array>
#include <cstdint>

namespace release_testing
{
inline bool writeRelease (const juce::File& file, const std::array<uint8_t, 4>& version, bool damaged)
{
    file.deleteFile();
    const auto code = FirmwareImage::releaseCode();
    auto image = FirmwareImage::make (version.data(), code.getData(), code.getSize());
    if (damaged)
        static_cast<uint8_t*> (image.getData())[image.getSize() / 2] ^= 0x10;
    DataFile release (file, firmwareKey, releaseFileKind, DataFile::IfMissing::startEmpty);
    auto* out = release.getOutputStream();
    return out != nullptr && out->write (image.getData(), image.getSize()) && release.save();
}
} // namespace release_testing
