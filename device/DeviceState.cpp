/*
 * Holds the single DeviceState, the link timing and the three link locks; the version bytes are
 * copied in and out only under versionMutex, so a reader never sees half of one reply.
 */
#include "DeviceState.h"
#include "Timing.h"

#include <cstring>

void DeviceState::storeFirmwareVersion (const uint8_t* bytes)
{
    std::lock_guard<std::mutex> lock (versionMutex);
    std::memcpy (firmwareVersion, bytes, 4);
}

void DeviceState::loadFirmwareVersion (uint8_t* bytes) const
{
    std::lock_guard<std::mutex> lock (versionMutex);
    std::memcpy (bytes, firmwareVersion, 4);
}

DeviceState& deviceState()
{
    static DeviceState state;
    return state;
}

juce::CriticalSection settingsLock;
juce::CriticalSection presetRegistryLock;
juce::CriticalSection presetTransferLock;

LinkTiming& linkTiming()
{
    static LinkTiming timing;
    return timing;
}
