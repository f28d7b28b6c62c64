#pragma once

#include <array>
#include <cstdint>
#include <map>

// The instrument's preset memory: numbered slots of 87 bytes, and the state
// of a dump or an upload in progress.
struct PresetSlots
{
    static constexpr int presetSize = 87;
    using Preset = std::array<uint8_t, presetSize>;

    std::map<int, Preset> slots;
};
