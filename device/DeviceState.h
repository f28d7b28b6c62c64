#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// The instrument as the last detection found it. One record for the program.
struct DeviceState
{
    uint8_t familyCode[2] = {};  // expected at Identity Reply bytes 8 and 9
    uint8_t memberCode[2] = {};  // expected at bytes 10 and 11
    int32_t inputDeviceIndex = 0;
    int32_t outputDeviceIndex = 0;
    std::atomic<bool> instrumentFound { false };
    juce::CriticalSection detectionLock; // one detect-and-open at a time

    // The outputs listed when the last search began, and the number of
    // searches so far: what a watcher of the port lists compares with.
    juce::StringArray searchedOutputs;
    int searches = 0;

    // Bytes 12 to 15 of the Identity Reply that matched. Written on a MIDI
    // input thread, read on others: through these two only.
    void storeFirmwareVersion (const uint8_t* bytes);
    void loadFirmwareVersion (uint8_t* bytes) const;

private:
    mutable std::mutex versionMutex;
    uint8_t firmwareVersion[4] = {};
};

DeviceState& deviceState();

// The other three locks of the link (recursive). The two preset locks are only
// ever nested registry first, then transfer.
extern juce::CriticalSection settingsLock;
extern juce::CriticalSection presetRegistryLock;
extern juce::CriticalSection presetTransferLock;
