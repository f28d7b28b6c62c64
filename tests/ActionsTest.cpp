// The action messages: read in one place into typed actions, written in one
// place from them.

#include "app/Actions.h"

#include <gtest/gtest.h>

namespace
{
using Kind = Action::Kind;
// Stands in for an absent optional number, so that the loops below can compare `action.number` as
// a plain int; no message is expected to parse to -1 itself, because a leading minus leaves the
// number empty.
constexpr int noNumber = -1;

// One parsing example: the message text and everything `parseAction` is expected to make of it;
// fields a case does not name stay empty.
struct Case
{
    const char* message;
    Kind kind;
    // For settings, this is the value as a data byte; for transfers, it is the slot.
    int number;             // noNumber: none
    // The list items come back last first, and empty items between or after commas are kept: "DELE
    // /p/a,,/p/b" gives /p/b, "", /p/a, while a leading comma adds nothing.
    juce::StringArray names;
    // The text after the code, or after a transfer's slot digits and exactly one following
    // character, whatever that character is.
    juce::String path;
    // Only compared for rows of kind setting; every other row leaves this default, which is never
    // checked.
    Setting setting = Setting::receiveChannel;
};
} // namespace

TEST (ActionParsing, CodesAndTheirArguments)
{
    // Worked traces of the path rule: "DRLT 12path" skips the "p" as the separator and leaves
    // "ath"; "DRLT -1 /p" has no digits, so the "-" is the separator and the path is "1 /p".
    const Case cases[] = {
        { "COMI ", Kind::connect, noNumber, {}, {} },
        { "FIRM ", Kind::update, noNumber, {}, {} },
        { "IMPO ", Kind::importPresets, noNumber, {}, {} },
        { "IMPO whatever follows", Kind::importPresets, noNumber, {}, {} },
        { "EXPO /p/a,/p/b,/p/c", Kind::exportPresets, noNumber, { "/p/c", "/p/b", "/p/a" }, {} },
        { "EXPO ", Kind::exportPresets, noNumber, {}, {} },
        { "DELE /p/a,,/p/b", Kind::deletePresets, noNumber, { "/p/b", "", "/p/a" }, {} },
        { "DELE /p/a,", Kind::deletePresets, noNumber, { "", "/p/a" }, {} },
        { "DELE ,/p/a", Kind::deletePresets, noNumber, { "/p/a" }, {} },
        { "COPY /p/my pad.preset", Kind::copyPreset, noNumber, {}, "/p/my pad.preset" },
        { "RENA ", Kind::renamePreset, noNumber, {}, "" },
        { "DRLT 3 /p/x.preset", Kind::fetchPreset, 3, {}, "/p/x.preset" },
        // The path follows the slot's digits and one separator, however many digits.
        { "DRLT 12 /p/x.preset", Kind::fetchPreset, 12, {}, "/p/x.preset" },
        { "DRSL 127 /p/x.preset", Kind::sendPreset, 127, {}, "/p/x.preset" },
        { "DRLT 12path", Kind::fetchPreset, 12, {}, "ath" },
        { "DRSL 7,/p/y.preset", Kind::sendPreset, 7, {}, "/p/y.preset" },
        // A slot is a data byte: outside 0-127 there is none, and the transfer is dropped.
        { "DRSL 128 /p", Kind::sendPreset, noNumber, {}, "/p" },
        { "DRSL 260 /p", Kind::sendPreset, noNumber, {}, "/p" },
        { "DRLT -1 /p", Kind::fetchPreset, noNumber, {}, "1 /p" },
        { "SLBK /p/slots", Kind::backUpSlots, noNumber, {}, "/p/slots" },
        { "SLRS /p/slots", Kind::restoreSlots, noNumber, {}, "/p/slots" },
        { "STBK /p/settings.txt", Kind::backUpSettings, noNumber, {}, "/p/settings.txt" },
        { "STRS relative.txt", Kind::restoreSettings, noNumber, {}, "relative.txt" },
        // Settings: the value read as getIntValue reads it, and only as a data byte.
        { "MIN  16", Kind::setting, 16, {}, {}, Setting::receiveChannel },
        { "MIN  x", Kind::setting, 0, {}, {}, Setting::receiveChannel },
        { "MOUT  +7", Kind::setting, 7, {}, {}, Setting::transmitChannel },
        { "MKEY 2", Kind::setting, 2, {}, {}, Setting::notePriority },
        { "LKEY 1", Kind::setting, 1, {}, {}, Setting::legatoMode },
        { "INGN 0", Kind::setting, 0, {}, {}, Setting::audioGateThreshold },
        { "LFO  1", Kind::setting, 1, {}, {}, Setting::lfoKeyRetrigger },
        { "VELO 2abc", Kind::setting, 2, {}, {}, Setting::velocityResponse },
        { "AFTE 127", Kind::setting, 127, {}, {}, Setting::aftertouchResponse },
        { "AFTE 128", Kind::setting, noNumber, {}, {}, Setting::aftertouchResponse },
        { "ARP  -0", Kind::setting, 0, {}, {}, Setting::arpeggiatorHold },
        { "ARP  -3", Kind::setting, noNumber, {}, {}, Setting::arpeggiatorHold },
        // Codes are their whole five characters.
        { "MIN 3", Kind::none, noNumber, {}, {} },
        { "DRL", Kind::none, noNumber, {}, {} },
        { "", Kind::none, noNumber, {}, {} },
    };
    for (const auto& c : cases)
    {
        // Every failed expectation in this pass is labelled with the message, so a failure names
        // its row.
        SCOPED_TRACE (c.message);
        const auto action = parseAction (c.message);
        EXPECT_EQ (action.kind, c.kind);
        // An empty optional becomes noNumber, so one comparison covers both "no number" and "the
        // number is 0".
        EXPECT_EQ (action.number.has_value() ? (int) *action.number : noNumber, c.number);
        EXPECT_EQ (action.names, c.names);
        EXPECT_EQ (action.path, c.path);
        // The setting field is meaningful only for setting actions.
        if (c.kind == Kind::setting)
        {
            EXPECT_EQ (action.setting, c.setting);
        }
    }
}

// Writing an action and reading the text back must give the same action for every value the window
// can produce.
TEST (ActionParsing, WhatTheWindowWritesReadsBackAsMeant)
{
    // Every setting at every value a control can hand over.
    for (const auto& info : settingsTable)
        for (int value = 0; value <= info.maxValue; ++value)
        {
            const auto message = formatAction (Action::settingChange (info.setting, value));
            // The five-character action code, padding included, is followed directly by the
            // decimal value: "MIN  " and 16 give "MIN  16".
            EXPECT_EQ (message, juce::String (info.actionCode) + juce::String (value));
            const auto action = parseAction (message);
            EXPECT_EQ (action.kind, Kind::setting);
            EXPECT_EQ (action.setting, info.setting);
            // The parsed number is a byte, so it is compared as an optional uint8_t.
            EXPECT_EQ (action.number, std::optional<uint8_t> ((uint8_t) value));
        }

    // Transfers, for every width of slot number and a path with a comma and spaces.
    const juce::File file ("/p/Slot 120, warm.preset");
    // One-, two- and three-digit slots, including both ends of the data-byte range.
    for (int slot : { 0, 9, 10, 99, 100, 127 })
        for (auto kind : { Kind::fetchPreset, Kind::sendPreset })
        {
            // The path contains ", " and spaces; reading it back must not split it the way EXPO
            // and DELE lists are split.
            const auto message = formatAction (Action::presetTransfer (kind, slot, file));
            EXPECT_EQ (message, juce::String (kind == Kind::fetchPreset ? "DRLT " : "DRSL ") + juce::String (slot) + " "
                                    + file.getFullPathName());
            const auto action = parseAction (message);
            EXPECT_EQ (action.kind, kind);
            EXPECT_EQ (action.number, std::optional<uint8_t> ((uint8_t) slot));
            // `file()` turns the parsed path back into the same juce::File.
            EXPECT_EQ (action.file(), file);
        }

    // Lists keep the order of the selection in the text.
    const juce::StringArray paths { "/p/a.preset", "/p/b.preset" };
    EXPECT_EQ (formatAction (Action::presetList (Kind::exportPresets, paths)), "EXPO /p/a.preset,/p/b.preset");
    EXPECT_EQ (formatAction (Action::presetList (Kind::deletePresets, paths)), "DELE /p/a.preset,/p/b.preset");
    // Formatting keeps the selection order, but parsing returns the names last first, as in the
    // first table.
    EXPECT_EQ (parseAction ("DELE /p/a.preset,/p/b.preset").names, juce::StringArray ({ "/p/b.preset", "/p/a.preset" }));

    // Actions without a number, whose text is their code followed by their path, if they have one.
    const struct
    {
        Action action;
        const char* message;
    } plain[] = {
        { Action::plain (Kind::connect), "COMI " },
        { Action::plain (Kind::update), "FIRM " },
        { Action::plain (Kind::importPresets), "IMPO " },
        { Action::withPath (Kind::copyPreset, "/p/a.preset"), "COPY /p/a.preset" },
        { Action::withPath (Kind::renamePreset, "/p/a.preset"), "RENA /p/a.preset" },
        { Action::withPath (Kind::backUpSlots, "/p/slots"), "SLBK /p/slots" },
        { Action::withPath (Kind::restoreSlots, "/p/slots"), "SLRS /p/slots" },
        { Action::withPath (Kind::backUpSettings, "/p/s.txt"), "STBK /p/s.txt" },
        { Action::withPath (Kind::restoreSettings, "/p/s.txt"), "STRS /p/s.txt" },
    };
    for (const auto& p : plain)
    {
        EXPECT_EQ (formatAction (p.action), p.message);
        // Only the kind is compared here; the paths were checked by the first test.
        EXPECT_EQ (parseAction (p.message).kind, p.action.kind) << p.message;
    }

    // A number that is no data byte makes no message at all, rather than a wrong one.
    EXPECT_EQ (formatAction (Action::settingChange (Setting::receiveChannel, 200)), "");
    // Slot 128 is out of byte range, so the transfer formats to an empty string, just as a setting
    // value of 200 does.
    EXPECT_EQ (formatAction (Action::presetTransfer (Kind::sendPreset, 128, file)), "");
}

// Ungated actions are allowed through without the link checks. Link holders are the connect,
// update, transfer and backup actions; a setting change is neither, and neither is an unknown
// code.
TEST (ActionParsing, WhatIsGatedAndWhatHoldsTheLink)
{
    const struct
    {
        const char* message;
        bool ungated, holdsLink;
    } cases[] = {
        { "COMI ", true, true },  { "FIRM ", true, true },   { "IMPO ", true, false },  { "EXPO a", true, false },
        { "DELE a", true, false }, { "COPY a", true, false }, { "RENA a", true, false }, { "DRLT 1 /a", false, true },
        { "DRSL 1 /a", false, true }, { "SLBK /a", false, true }, { "SLRS /a", false, true },
        { "STBK /a", false, true }, { "STRS /a", false, true }, { "VELO 1", false, false }, { "XYZW ", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto action = parseAction (c.message);
        EXPECT_EQ (action.passesUngated(), c.ungated);
        EXPECT_EQ (action.holdsTheLink(), c.holdsLink);
    }
}
