#pragma once

#include "platform/MidiPorts.h"

#include <array>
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
    const char* name;        // for people and the command line, e.g. "note-priority"
    const char* actionCode;  // the five-character code field of its action message
    uint8_t setCommand;
    uint8_t getCommand;      // the reply carries setCommand
    uint8_t maxValue;
    std::array<const char*, 3> valueNames; // meanings of 0..2 where the values are named
};

inline constexpr std::array<SettingInfo, 9> settingsTable { {
    { Setting::receiveChannel,     "receive-channel",      "MIN  ", 0x05, 0x06, 16, {} },
    { Setting::transmitChannel,    "transmit-channel",     "MOUT ", 0x07, 0x08, 15, {} },
    { Setting::audioGateThreshold, "audio-gate-threshold", "INGN ", 0x09, 0x0a, 2, { "High", "Medium", "Low" } },
    { Setting::notePriority,       "note-priority",        "MKEY ", 0x0b, 0x0c, 2, { "Last", "Low", "High" } },
    { Setting::legatoMode,         "legato-mode",          "LKEY ", 0x0d, 0x0e, 1, { "Off", "On" } },
    { Setting::lfoKeyRetrigger,    "lfo-key-retrigger",    "LFO  ", 0x0f, 0x10, 1, { "Off", "On" } },
    { Setting::velocityResponse,   "velocity-response",    "VELO ", 0x11, 0x12, 2, { "Curve 1", "Curve 2", "Curve 3" } },
    { Setting::aftertouchResponse, "aftertouch-response",  "AFTE ", 0x13, 0x14, 2, { "Curve 1", "Curve 2", "Curve 3" } },
    { Setting::arpeggiatorHold,    "arpeggiator-hold",     "ARP  ", 0x25, 0x26, 1, { "Off", "On" } },
} };

const SettingInfo& infoFor (Setting setting);

// Sends the set command with one raw value byte; nothing is awaited. A value
// above 127 is no SysEx data byte: nothing is sent for it.
void setSetting (MidiOutputPort& output, Setting setting, uint8_t value);
// Sends the get command and waits for the reply (see sendRequestAndWait).
bool getSetting (MidiOutputPort& output, Setting setting, uint8_t& value);

// Two commands sent like a set, with a preset slot number as the value.
inline constexpr uint8_t dumpSlotCommand = 0x1a;
inline constexpr uint8_t storeSlotCommand = 0x1b;
void setDumpSlot (MidiOutputPort& output, uint8_t slot);
void setStoreSlot (MidiOutputPort& output, uint8_t slot);

#define QUARZWELL_SETTING_OPERATIONS(Name, settingValue)                                                        \
    inline void set##Name (MidiOutputPort& output, uint8_t value) { setSetting (output, settingValue, value); }  \
    inline bool get##Name (MidiOutputPort& output, uint8_t& value) { return getSetting (output, settingValue, value); }

QUARZWELL_SETTING_OPERATIONS (ReceiveChannel, Setting::receiveChannel)
QUARZWELL_SETTING_OPERATIONS (TransmitChannel, Setting::transmitChannel)
QUARZWELL_SETTING_OPERATIONS (AudioGateThreshold, Setting::audioGateThreshold)
QUARZWELL_SETTING_OPERATIONS (NotePriority, Setting::notePriority)
QUARZWELL_SETTING_OPERATIONS (LegatoMode, Setting::legatoMode)
QUARZWELL_SETTING_OPERATIONS (LfoKeyRetrigger, Setting::lfoKeyRetrigger)
QUARZWELL_SETTING_OPERATIONS (VelocityResponse, Setting::velocityResponse)
QUARZWELL_SETTING_OPERATIONS (AftertouchResponse, Setting::aftertouchResponse)
QUARZWELL_SETTING_OPERATIONS (ArpeggiatorHold, Setting::arpeggiatorHold)

#undef QUARZWELL_SETTING_OPERATIONS
