/*
 * Builds setting commands as SysEx and sends them under settingsLock. A set or slot command sends
 * one value byte and returns. getSetting sends the get command without data and waits for the
 * reply carrying the setting's set command. It holds the lock throughout, so only one request
 * waits at a time.
 */
#include "Settings.h"

#include "DeviceLink.h"
#include "DeviceState.h"
#include "SysEx.h"

namespace
{
void sendValueCommand (MidiOutputPort& output, uint8_t command, uint8_t value)
{
    const juce::ScopedLock lock (settingsLock);
    SysExBuffer message;
    message.build (command, &value, 1, 0x01, false);
    sendSysEx (output, message);
}
} // namespace

void setSetting (MidiOutputPort& output, Setting setting, uint8_t value)
{
    sendValueCommand (output, infoFor (setting).setCommand, value);
}

bool getSetting (MidiOutputPort& output, Setting setting, uint8_t& value)
{
    const juce::ScopedLock lock (settingsLock);
    const auto& info = infoFor (setting);
    SysExBuffer request;
    request.build (info.getCommand, nullptr, 0, 0x01, false);
    return sendRequestAndWait (output, request, info.setCommand, value);
}

void setDumpSlot (MidiOutputPort& output, uint8_t slot) { sendValueCommand (output, dumpSlotCommand, slot); }
void setStoreSlot (MidiOutputPort& output, uint8_t slot) { sendValueCommand (output, storeSlotCommand, slot); }
