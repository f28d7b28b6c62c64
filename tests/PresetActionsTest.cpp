/*
 * Exercises runPresetAction on actions parsed from command strings led by a four-letter code. File
 * actions such as IMPO, EXPO, COPY, RENA and DELE get a refresh callback and need no connection;
 * the transfers DRLT and DRSL get an output, and a null one stands for no instrument. ScriptedDesk
 * gives every test scripted dialogs and a temporary root, and PresetLink gives an output whose
 * instrument rig the tests fill and read directly.
 */
#include "PresetTestSupport.h"

#include "app/PresetActions.h"
#include "presets/PresetFiles.h"

#include <unistd.h>

using namespace preset_testing;

TEST (PresetActions, FileActionsRunTheirOperationThenRefresh)
{
    ScriptedDesk desk;
    const auto pad = desk.root.folder.getChildFile ("pad.preset");
    Preset preset;
    ASSERT_TRUE (saveToFile (preset, pad));
    int refreshes = 0;
    const auto refresh = [&] { ++refreshes; };

    // One OK answer is planned; DELE, which removes pad.preset, runs last so the earlier steps all
    // find the file.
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
        EXPECT_TRUE (runPresetAction (parseAction (step.message), nullptr, refresh));
        EXPECT_EQ (desk.dialogs.countTitled (step.dialogTitle), 1);
        // Each action calls refresh exactly once, whatever its dialog answered.
        EXPECT_EQ (refreshes, before + 1);
    }
    EXPECT_FALSE (pad.exists()); // deleted at the end
#if ! JUCE_WINDOWS // Windows' Recycle Bin is the system's own, not the folder of these places
    // The deletion put pad.preset in the desk's own trash folder, under files/.
    EXPECT_TRUE (desk.places.trashFolder().getChildFile ("files/pad.preset").existsAsFile());
#endif
    // A code that is no file action returns false and calls no refresh, so the count stays at
    // five, one per step.
    EXPECT_FALSE (runPresetAction (parseAction ("MIN  3"), nullptr, refresh));
    EXPECT_EQ (refreshes, 5);
}

TEST (PresetActions, ASlotRoundTripsThroughAFileIntoAnotherSlot)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto stored = patternPreset (42);
    link.rig.instrument.storePresetInSlot (3, stored);
    const auto file = desk.root.folder.getChildFile ("from slot three.preset");

    // Slot 3 goes into the file, then the file into slot 5; 114 bytes is the size of one whole
    // preset file.
    EXPECT_TRUE (runPresetAction (parseAction ("DRLT 3 " + file.getFullPathName()), link.output.get()));
    EXPECT_EQ (file.getSize(), 114);
    EXPECT_TRUE (runPresetAction (parseAction ("DRSL 5 " + file.getFullPathName()), link.output.get()));

    // The send completes asynchronously, so the slot is polled; slot 3 must still hold the preset
    // it started with.
    EXPECT_TRUE (waitUntil ([&] { return link.rig.instrument.presetInSlot (5) == stored; }));
    EXPECT_EQ (link.rig.instrument.presetInSlot (3), stored);
    // Said only once the slot, read back, holds the preset.
    ASSERT_EQ (desk.dialogs.shown().size(), 1u);
    EXPECT_EQ (desk.dialogs.shown()[0].icon, DialogIcon::information);
    EXPECT_EQ (desk.dialogs.shown()[0].message, "The preset \"from slot three\" is stored in slot 5: read back, the slot "
                                                "holds it.");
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
    // Shifting 2 left by 30 gives 2147483648 bytes, far beyond the 114 a preset file may hold.
    ASSERT_TRUE (testing_support::setFileSize (huge, juce::int64 (2) << 30));

    struct Case
    {
        juce::File file;
        const char* title;
        juce::String message;
    };
    const Case cases[] {
        { notes, "Checking error", "This file is not an ulverin crypted firmware file." },
        { missing, "Loading error", "There is no file " + missing.getFullPathName() + "." },
        { huge, "Loading error",
          huge.getFullPathName() + " is too large for a preset file: a preset file holds at most 114 bytes." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        desk.dialogs.clear();
        // Each refusal still counts as a handled action: it returns true and shows exactly one
        // dialog.
        EXPECT_TRUE (runPresetAction (parseAction ("DRSL 2 " + c.file.getFullPathName()), link.output.get()));
        ASSERT_EQ (desk.dialogs.shown().size(), 1u);
        EXPECT_EQ (desk.dialogs.shown()[0].title, c.title);
        EXPECT_EQ (desk.dialogs.shown()[0].message, c.message);
    }
    EXPECT_FALSE (missing.exists());
    // Waiting for anything in flight to arrive makes the empty check below mean that nothing was
    // sent.
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());
}

TEST (PresetActions, TransfersWhileUnconnectedAreDroppedWithoutAWord)
{
    ScriptedDesk desk;
    const auto file = desk.root.folder.getChildFile ("x.preset");
    for (const juce::String code : { "DRSL ", "DRLT " })
    {
        // With a null output both transfers return true yet show no dialog and create no file.
        EXPECT_TRUE (runPresetAction (parseAction (code + "1 " + file.getFullPathName()), nullptr));
    }
    EXPECT_TRUE (desk.dialogs.shown().empty());
    EXPECT_FALSE (file.exists());
}

TEST (PresetActions, ReceivingIntoAPathThatIsNotFullAsksNothingOfTheInstrument)
{
    ScriptedDesk desk;
    PresetLink link;
    // "12path" joins slot and path with no space, so the path is not a full one; the error names
    // slot 12 and no request reaches the instrument.
    EXPECT_TRUE (runPresetAction (parseAction ("DRLT 12path"), link.output.get()));
    ASSERT_EQ (desk.dialogs.countTitled ("Receiving error"), 1);
    EXPECT_TRUE (desk.dialogs.shown()[0].message.contains ("slot 12")) << desk.dialogs.shown()[0].message;
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());
}
