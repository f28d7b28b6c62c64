#include "PresetTestSupport.h"

#include "presets/PresetActions.h"
#include "presets/PresetFiles.h"

#include <unistd.h>

using namespace preset_testing;

TEST (PresetActionParsing, CodesAndTheirArguments)
{
    using Code = PresetActionCode;
    struct Case
    {
        const char* message;
        Code code;
        juce::StringArray names;
        juce::String path;
        int slot;
    };
    const Case cases[] = {
        { "IMPO ", Code::importPresets, {}, {}, 0 },
        { "IMPO whatever follows", Code::importPresets, {}, {}, 0 },
        { "EXPO /p/a,/p/b,/p/c", Code::exportPresets, { "/p/c", "/p/b", "/p/a" }, {}, 0 },
        { "EXPO ", Code::exportPresets, {}, {}, 0 },
        { "DELE /p/a,,/p/b", Code::deletePresets, { "/p/b", "", "/p/a" }, {}, 0 },
        { "DELE /p/a,", Code::deletePresets, { "", "/p/a" }, {}, 0 },
        { "DELE ,/p/a", Code::deletePresets, { "/p/a" }, {}, 0 },
        { "COPY /p/my pad.preset", Code::copyPreset, {}, "/p/my pad.preset", 0 },
        { "RENA ", Code::renamePreset, {}, "", 0 },
        { "DRLT 3 /p/x.preset", Code::receiveToFile, {}, "/p/x.preset", 3 },
        // The path follows the slot's digits and one separator, however many digits.
        { "DRLT 12 /p/x.preset", Code::receiveToFile, {}, "/p/x.preset", 12 },
        { "DRSL 127 /p/x.preset", Code::sendFromFile, {}, "/p/x.preset", 127 },
        { "DRLT 12path", Code::receiveToFile, {}, "ath", 12 },
        { "DRSL 7,/p/y.preset", Code::sendFromFile, {}, "/p/y.preset", 7 },
        { "DRSL 260 /p", Code::sendFromFile, {}, "/p", 4 }, // cut to 8 bits
        { "VELO 1", Code::none, {}, {}, 0 },
        { "DRL", Code::none, {}, {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto action = parsePresetAction (c.message);
        EXPECT_EQ (action.code, c.code);
        EXPECT_EQ (action.names, c.names);
        EXPECT_EQ (action.path, c.path);
        EXPECT_EQ (action.slot, c.slot);
    }

    // What the presets tab composes reads back as it was meant, for every width of slot number.
    const juce::File file ("/p/Slot 120, warm.preset");
    for (int slot : { 0, 9, 10, 99, 100, 127 })
        for (auto code : { Code::receiveToFile, Code::sendFromFile })
        {
            const auto action = parsePresetAction (presetTransferMessage (code, slot, file));
            EXPECT_EQ (action.code, code);
            EXPECT_EQ (action.slot, slot);
            EXPECT_EQ (action.path, file.getFullPathName());
        }
    const juce::StringArray paths { "/p/a.preset", "/p/b.preset" };
    EXPECT_EQ (parsePresetAction (presetListMessage (Code::exportPresets, paths)).names,
               juce::StringArray ({ "/p/b.preset", "/p/a.preset" }));
    EXPECT_EQ (parsePresetAction (presetListMessage (Code::deletePresets, paths)).code, Code::deletePresets);

    EXPECT_TRUE (isPresetTransfer (Code::receiveToFile));
    EXPECT_TRUE (isPresetTransfer (Code::sendFromFile));
    EXPECT_FALSE (isPresetTransfer (Code::deletePresets));
}

TEST (PresetActions, FileActionsRunTheirOperationThenRefresh)
{
    ScriptedDesk desk;
    const auto pad = desk.root.folder.getChildFile ("pad.preset");
    Preset preset;
    ASSERT_TRUE (saveToFile (preset, pad));
    int refreshes = 0;
    const auto refresh = [&] { ++refreshes; };

    desk.dialogs.planOkCancel (true);
    const struct
    {
        juce::String message;
        const char* dialogTitle;
    } steps[] = {
        { "IMPO anything", "Import presets :" },
        { "EXPO " + pad.getFullPathName(), "Export presets :" },
        { "COPY " + pad.getFullPathName(), "Copy preset :" },
        { "RENA " + pad.getFullPathName(), "Rename preset :" },
        { "DELE " + pad.getFullPathName(), "Delete presets :" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.message);
        const auto before = refreshes;
        EXPECT_TRUE (handlePresetAction (step.message, nullptr, refresh));
        EXPECT_EQ (desk.dialogs.countTitled (step.dialogTitle), 1);
        EXPECT_EQ (refreshes, before + 1);
    }
    EXPECT_FALSE (pad.exists()); // deleted at the end
#if ! JUCE_WINDOWS // Windows' Recycle Bin is the system's own, not the folder of these places
    EXPECT_TRUE (desk.places.trashFolder().getChildFile ("files/pad.preset").existsAsFile());
#endif
    EXPECT_FALSE (handlePresetAction ("MIN  3", nullptr, refresh));
    EXPECT_EQ (refreshes, 5);
}

TEST (PresetActions, ASlotRoundTripsThroughAFileIntoAnotherSlot)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto stored = patternPreset (42);
    link.rig.instrument.storePresetInSlot (3, stored);
    const auto file = desk.root.folder.getChildFile ("from slot three.preset");

    EXPECT_TRUE (handlePresetAction ("DRLT 3 " + file.getFullPathName(), link.output.get()));
    EXPECT_EQ (file.getSize(), 114);
    EXPECT_TRUE (handlePresetAction ("DRSL 5 " + file.getFullPathName(), link.output.get()));

    EXPECT_TRUE (waitUntil ([&] { return link.rig.instrument.presetInSlot (5) == stored; }));
    EXPECT_EQ (link.rig.instrument.presetInSlot (3), stored);
    EXPECT_TRUE (desk.dialogs.shown().empty());
}

TEST (PresetActions, SendingAFileThatIsNoPresetFileSendsNothing)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto notes = desk.root.folder.getChildFile ("notes.preset");
    ASSERT_TRUE (notes.replaceWithText ("Not a preset at all, just a few words about one."));
    // A mistyped name: nothing is created there.
    const auto missing = desk.root.folder.getChildFile ("mistyped.preset");
    // A valid preset file but for its size, 2 GB (a hole after the preset).
    const auto huge = desk.root.folder.getChildFile ("huge.preset");
    ASSERT_TRUE (saveToFile (Preset(), huge));
    ASSERT_TRUE (testing_support::setFileSize (huge, juce::int64 (2) << 30));

    struct Case
    {
        juce::File file;
        const char* title;
        juce::String message;
    };
    const Case cases[] {
        { notes, "Checking error", "This file is not an ulverin crypted firmware file." },
        { missing, "Loading error", "The file \"" + missing.getFullPathName() + "\" does not exist." },
        { huge, "Loading error",
          "The file \"" + huge.getFullPathName()
              + "\" is too large: it holds 2147483648 bytes, and a file of its kind holds at most 114." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        desk.dialogs.clear();
        EXPECT_TRUE (handlePresetAction ("DRSL 2 " + c.file.getFullPathName(), link.output.get()));
        ASSERT_EQ (desk.dialogs.shown().size(), 1u);
        EXPECT_EQ (desk.dialogs.shown()[0].title, c.title);
        EXPECT_EQ (desk.dialogs.shown()[0].message, c.message);
    }
    EXPECT_FALSE (missing.exists());
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());
}

TEST (PresetActions, TransfersWhileUnconnectedAreDroppedWithoutAWord)
{
    ScriptedDesk desk;
    const auto file = desk.root.folder.getChildFile ("x.preset");
    for (const juce::String code : { "DRSL ", "DRLT " })
    {
        EXPECT_TRUE (handlePresetAction (code + "1 " + file.getFullPathName(), nullptr));
    }
    EXPECT_TRUE (desk.dialogs.shown().empty());
    EXPECT_FALSE (file.exists());
}

TEST (PresetActions, ReceivingIntoAPathThatIsNotFullAsksNothingOfTheInstrument)
{
    ScriptedDesk desk;
    PresetLink link;
    EXPECT_TRUE (handlePresetAction ("DRLT 12path", link.output.get()));
    ASSERT_EQ (desk.dialogs.countTitled ("Receiving error"), 1);
    EXPECT_TRUE (desk.dialogs.shown()[0].message.contains ("slot 12")) << desk.dialogs.shown()[0].message;
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());
}
