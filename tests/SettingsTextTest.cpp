// The settings as the command-line tool and its backup files write them.

#include "device/SettingsText.h"

#include <gtest/gtest.h>

namespace
{
// Looks a setting up by its text name. An unknown name fails the test and falls back to the first
// table entry, so the caller still gets a reference and never a null one.
const SettingInfo& named (const char* name)
{
    const auto* info = findSetting (name);
    EXPECT_NE (info, nullptr) << name;
    return info != nullptr ? *info : settingsTable[0];
}
} // namespace

TEST (SettingsText, EveryValueReadsBackFromWhatIsWritten)
{
    // Every raw value from 0 to each setting's maxValue is written with describeSetting and parsed
    // back. The result must name the same table entry, compared by address, and the same raw
    // value.
    for (auto& info : settingsTable)
        for (int raw = 0; raw <= info.maxValue; ++raw)
        {
            const auto line = describeSetting (info, raw);
            SCOPED_TRACE (line);
            juce::String error;
            const auto parsed = parseAssignment (line, error);
            ASSERT_TRUE (parsed.has_value()) << error;
            EXPECT_EQ (parsed->info, &info);
            EXPECT_EQ (parsed->value, raw);
            // The meaning alone names the same value.
            const auto byMeaning = parseAssignment (juce::String (info.name) + "=" + meaningOf (info, raw), error);
            ASSERT_TRUE (byMeaning.has_value()) << error;
            EXPECT_EQ (byMeaning->value, raw);
        }
}

TEST (SettingsText, ChannelsCountFromOneInTextAndJson)
{
    struct Case
    {
        const char* setting;
        int raw;
        const char* line;
        juce::var value;
    };
    // Raw channel bytes count from zero, while text and JSON count from one: raw 0 shows as 1 and
    // raw 15 as 16. On receive, raw 16 is all; on transmit, raw 16 is unknown, and its JSON value
    // is an empty var.
    const Case cases[] {
        { "receive-channel", 0, "receive-channel=1 (channel 1)", 1 },
        { "receive-channel", 15, "receive-channel=16 (channel 16)", 16 },
        { "receive-channel", 16, "receive-channel=all (all channels)", "all" },
        { "transmit-channel", 9, "transmit-channel=10 (channel 10)", 10 },
        // Bytes the instrument should not report are shown as bytes, never as a channel.
        { "transmit-channel", 16, "transmit-channel=? (byte 16, not a known value)", juce::var() },
        { "receive-channel", 17, "receive-channel=? (byte 17, not a known value)", juce::var() },
        { "note-priority", 2, "note-priority=2 (High)", 2 },
        { "note-priority", 3, "note-priority=? (byte 3, not a known value)", juce::var() },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto& info = named (c.setting);
        EXPECT_EQ (describeSetting (info, c.raw), c.line);
        const auto json = settingJson (info, c.raw);
        EXPECT_EQ (juce::JSON::toString (json["value"]), juce::JSON::toString (c.value));
        // raw always carries the byte itself, even when value is empty.
        EXPECT_EQ ((int) json["raw"], c.raw);
    }
}

TEST (SettingsText, RefusesWhatItCannotReadAsOneValue)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Expected errors are matched as substrings, so a case may check only the words that name the
    // fault. A number with a meaning in brackets must agree: note-priority 1 is Low, so "(High)"
    // is refused. Signs, decimals and a hex prefix are not read as numbers, while 0003 reads as 3,
    // which is out of range.
    const Case cases[] {
        { "receive-channel=0", "The value 0 is out of range for receive-channel: it takes 1 to 16 (MIDI channels) or all." },
        { "receive-channel=channel 17", "The value channel 17 is out of range" },
        { "receive-channel=channel x", "\"channel x\" is not a value of receive-channel" },
        { "transmit-channel=all", "\"all\" is not a value of transmit-channel: it takes 1 to 16 (MIDI channels)." },
        { "note-priority=1 (High)", "\"note-priority=1 (High)\" contradicts itself: 1 means Low." },
        { "receive-channel=16 (all channels)", "contradicts itself: 16 means channel 16 (channels count from 1)." },
        { "legato-mode=+1", "is not a value of legato-mode" },
        { "legato-mode=1.0", "is not a value of legato-mode" },
        { "legato-mode=0x1", "is not a value of legato-mode" },
        { "note-priority=0003", "The value 0003 is out of range for note-priority" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        EXPECT_FALSE (parseAssignment (c.text, error).has_value());
        EXPECT_TRUE (error.contains (c.error)) << error;
    }
}

// A number is read as decimal digits, leading zeros and all, as for slots and
// ports: "02" and "0002" are both 2.
TEST (SettingsText, LeadingZerosDoNotChangeANumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Text channels are shifted down by one, so receive-channel=016 gives raw 15 and channel 09
    // gives raw 8. Twelve zeros still read as 0.
    const Case cases[] {
        { "note-priority=2", 2 },         { "note-priority=02", 2 },      { "note-priority=0002", 2 },
        { "legato-mode=0001", 1 },        { "receive-channel=016", 15 },  { "receive-channel=channel 09", 8 },
        { "note-priority=000000000000", 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        const auto parsed = parseAssignment (c.text, error);
        ASSERT_TRUE (parsed.has_value()) << error;
        EXPECT_EQ (parsed->value, c.value);
    }
}
