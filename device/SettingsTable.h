#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The instrument's nine global settings. Each is one byte inside the
// instrument, with a set command (no answer) and a get command, answered by a
// message that carries the set command and the value.
enum class Setting
{
    receiveChannel,
    transmitChannel,
    audioGateThreshold,
    notePriority,
    legatoMode,
    lfoKeyRetrigger,
    velocityResponse,
    aftertouchResponse,
    arpeggiatorHold
};

struct SettingInfo
{
    Setting setting;
    const char* name;        // for the command line and the backup files, e.g. "note-priority"
    const char* label;       // as the window's panel prints it, e.g. "Note Priority"
    const char* actionCode;  // the five-character code field of its action message
    uint8_t setCommand;
    uint8_t getCommand;      // the reply carries setCommand
    uint8_t maxValue;
    std::array<const char*, 3> valueNames; // meanings of 0..2 where the values are named
};

inline constexpr std::array<SettingInfo, 9> settingsTable { {
    { Setting::receiveChannel,     "receive-channel",      "Receive Channel",      "MIN  ", 0x05, 0x06, 16, {} },
    { Setting::transmitChannel,    "transmit-channel",     "Transmit Channel",     "MOUT ", 0x07, 0x08, 15, {} },
    { Setting::audioGateThreshold, "audio-gate-threshold", "Audio Gate Threshold", "INGN ", 0x09, 0x0a, 2, { "High", "Medium", "Low" } },
    { Setting::notePriority,       "note-priority",        "Note Priority",        "MKEY ", 0x0b, 0x0c, 2, { "Last", "Low", "High" } },
    { Setting::legatoMode,         "legato-mode",          "Envelope Legato Mode", "LKEY ", 0x0d, 0x0e, 1, { "Off", "On" } },
    { Setting::lfoKeyRetrigger,    "lfo-key-retrigger",    "LFO Key Retrigger",    "LFO  ", 0x0f, 0x10, 1, { "Off", "On" } },
    { Setting::velocityResponse,   "velocity-response",    "Velocity Response",    "VELO ", 0x11, 0x12, 2, { "Curve 1", "Curve 2", "Curve 3" } },
    { Setting::aftertouchResponse, "aftertouch-response",  "Aftertouch Response",  "AFTE ", 0x13, 0x14, 2, { "Curve 1", "Curve 2", "Curve 3" } },
    { Setting::arpeggiatorHold,    "arpeggiator-hold",     "Arpeggiator Hold",     "ARP  ", 0x25, 0x26, 1, { "Off", "On" } },
} };

inline constexpr const SettingInfo& infoFor (Setting setting)
{
    return settingsTable[(std::size_t) setting];
}
