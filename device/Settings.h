#pragma once

#include "device/SettingsTable.h"
#include "platform/MidiPorts.h"

#include <array>
#include <cstdint>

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
