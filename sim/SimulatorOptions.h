#pragma once

#include "SimulatedPresetSlots.h"
#include "SimulatedBootLoader.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// One item of an option list, "name" or "name=value", with the checks every
// option makes. A failed check writes a sentence naming the item into `error`
// and gives false.
class OptionItem
{
public:
    OptionItem (const juce::String& text, juce::String& error);

    juce::String name, value;

    bool bad (const juce::String& expected) const;
    bool flag (bool& target) const;                  // an option without a value
    bool number (int& target, int low, int high) const;

private:
    juce::String text;
    juce::String& error;
};

// What the simulated instrument is and which faults it plays. Parsed from a
// comma-separated list such as "version=1.0.0.7,trace=/tmp/t.log,no-reply";
// an empty text or "1" means the defaults.
struct SimulatorOptions
{
    uint8_t version[4] = { 1, 0, 2, 1 }; // the release that ships with the program
    bool startInBootLoader = false;
    juce::File trace;

    // Faults
    bool noIdentity = false;          // the Identity Request goes unanswered
    bool noReply = false;             // settings gets go unanswered
    int answerLimit = -1;             // answers this many gets, then no more (-1: no limit)
    int replyDelayMs = 0;             // every answer comes this late
    bool wrongCommand = false;        // gets are answered with another command byte
    uint8_t deviceId = 1;             // the device id of its Identity Reply
    bool foreignMaker = false;        // its Identity Reply carries another maker's id
    uint8_t member[2] = { 0x01, 0x01 }; // the member code of its firmware's Identity Reply
    bool noActiveSensing = false;
    int activeSensingIntervalMs = 250; // its Active Sensing beat
    int activeSensingJitterMs = 0;    // every other beat comes this late
    bool noise = false;               // a note and an unrelated SysEx before every answer
    bool oversize = false;            // a 60-byte SysEx before every answer
    bool truncatedIdentity = false;   // its Identity Reply is cut short
    int throughPorts = 0;             // port pairs listed before it that only pass messages on, like ALSA's "Midi Through"
    int plugInAfterMs = 0;            // its ports appear this long after it starts (0: at once)
    int unplugAfterMs = 0;            // its ports vanish this long after it starts (0: never)
    PresetFaults presetFaults;        // the faults of its preset dumps and uploads
    BootLoaderOptions bootLoader;     // the boot loader's faults

    // False with a sentence naming the problem (an unknown option, a bad value).
    static bool parse (const juce::String& text, SimulatorOptions& options, juce::String& error);

    // The option names with a line of help each, for the README and --help.
    static juce::StringArray describe();
};
