/*
 * Tests backing up the instrument's preset slots into one file per slot, and sending such files
 * back into the slots. Runs are driven through ScriptedDesk's scripted dialogs, a PresetLink to
 * the instrument, and a ScriptedProgress that records which slots a run announces and can ask it
 * to cancel. Each SlotRunResult is checked through its outcome, its succeeded, failed and unusable
 * lists, and its summary text. The files on disk, the instrument's slots and the dialogs shown are
 * checked against it. Backup files are decoded here without the program's reader, so a wrong
 * layout can't pass by being read back wrongly. Slot failures and silence are set up through
 * PresetLink option strings and a shortened silence limit.
 */
#include "PresetTestSupport.h"

#include "presets/PresetFiles.h"
#include "presets/SlotBackup.h"

#include <optional>

using namespace preset_testing;

namespace
{
// The preset file's layout, read here without the program's own code: every
// byte XORed with the key from the key's fifth byte on; then the key text, 00,
// and the 87 bytes of the preset.
std::optional<std::vector<uint8_t>> decodePresetFile (const juce::File& file)
{
    const std::string key = "MtcdnlllmnmvVpybCtrunaQshc";
    juce::MemoryBlock block;
    // The size is checked first: key length, plus the zero byte, plus 87 preset bytes. A file of
    // any other size, such as a text file, is refused before decoding.
    if (! file.loadFileAsData (block) || block.getSize() != key.size() + 1 + 87)
        return std::nullopt;
    auto bytes = bytesOf (block);
    // Byte i is XORed with key byte (4 + i) modulo the key length, so file byte 0 uses key byte 4
    // and the key wraps after its last byte. XOR undoes itself, so the same loop would also
    // encode.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= (uint8_t) key[(4 + i) % key.size()];
    // After decoding, the file must start with the key text and a zero byte, so a file encoded
    // with another key or layout is refused.
    if (! std::equal (key.begin(), key.end(), bytes.begin()) || bytes[key.size()] != 0)
        return std::nullopt;
    return std::vector<uint8_t> (bytes.begin() + (long) key.size() + 1, bytes.end());
}

// Records the slots that a run announces and cancels after a number of them.
struct ScriptedProgress
{
    // With the default of -1 the run is never cancelled. With n, it is cancelled once n slots have
    // been announced.
    explicit ScriptedProgress (int cancelAfterSlots = -1) : cancelAfter (cancelAfterSlots)
    {
        // Installs a process-wide presenter for this object's lifetime. Each run's title is
        // recorded, and the run gets a Watcher that writes into this object.
        setSlotProgressPresenter ([this] (const juce::String& title) -> std::unique_ptr<SlotProgress> {
            titles.add (title);
            return std::make_unique<Watcher> (*this);
        });
    }
    // Clearing the presenter keeps later runs from reaching a destroyed ScriptedProgress through
    // the captured this.
    ~ScriptedProgress() { setSlotProgressPresenter ({}); }

    struct Watcher : SlotProgress
    {
        explicit Watcher (ScriptedProgress& o) : owner (o) {}
        void slotStarting (int slot, int done, int total) override
        {
            owner.slots.push_back (slot);
            owner.doneCounts.push_back (done);
            owner.total = total;
        }
        bool cancelRequested() override
        {
            // With cancelAfter 5, this is true from the fifth announced slot on. The cancel test
            // then expects slots 0-4 done and nothing later.
            return owner.cancelAfter >= 0 && (int) owner.slots.size() >= owner.cancelAfter;
        }
        ScriptedProgress& owner;
    };

    int cancelAfter;
    juce::StringArray titles;
    std::vector<int> slots, doneCounts;
    int total = 0;
};

// Lists files and folders alike, without recursion, sorted, so a stray temporary file or subfolder
// shows up in the list.
juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (true);
    return names;
}

// Writes through the program's own Preset and saveToFile, so restore tests read files in the
// program's format. An ASSERT in a void helper ends only the helper, not the test.
void writePresetFile (const juce::File& file, const PresetSlots::Preset& bytes)
{
    Preset preset;
    preset.getBlock().replaceAll (bytes.data(), bytes.size());
    ASSERT_TRUE (saveToFile (preset, file));
}
} // namespace

TEST (SlotRange, ReadsASlotOrARangeOfSlots)
{
    const struct
    {
        const char* text;
        bool valid;
        int first, last;
    } cases[] = {
        { "0-127", true, 0, 127 }, { "5", true, 5, 5 },      { " 98 - 102 ", true, 98, 102 },
        { "127-127", true, 127, 127 }, { "128", false, 0, 0 }, { "3-2", false, 0, 0 },
        { "-1", false, 0, 0 },     { "1-", false, 0, 0 },    { "a-b", false, 0, 0 },
        { "", false, 0, 0 },       { "1-2-3", false, 0, 0 }, { "0007", true, 7, 7 },
        { "007-0010", true, 7, 10 }, { "0x7", false, 0, 0 }, { "+7", false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SlotRange range;
        juce::String error;
        // Each invalid text must give false and an error mentioning "slot". Leading zeros are read
        // as decimal, spaces around the numbers are allowed, and signs, hex, a reversed range,
        // numbers past 127 and a third part are refused.
        EXPECT_EQ (SlotRange::parse (c.text, range, error), c.valid);
        if (c.valid)
        {
            EXPECT_EQ (range.first, c.first);
            EXPECT_EQ (range.last, c.last);
        }
        else
            EXPECT_TRUE (error.contains ("slot")) << error;
    }
    // The number is padded to three digits, so names sort in slot order.
    EXPECT_EQ (slotFileName (7), "Slot 007.preset");
    EXPECT_EQ (slotFileName (120), "Slot 120.preset");
}

TEST (SlotBackup, EverySlotOfTheRangeBecomesAWholeFileHoldingWhatTheSlotHolds)
{
    ScriptedDesk desk;
    PresetLink link;
    ScriptedProgress progress;
    // Slot 100 gets a distinct known preset, so the per-slot comparison also covers a slot whose
    // content was set on purpose.
    link.rig.instrument.storePresetInSlot (100, patternPreset (9));
    // The folder doesn't exist yet; the run has to create it.
    const auto folder = desk.root.folder.getChildFile ("backup"); // made by the run

    // { 98, 102 } includes both ends: five slots.
    const auto result = backUpSlots (*link.output, folder, { 98, 102 }, askThroughDialogs);

    EXPECT_TRUE (result.allSucceeded());
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 98, 99, 100, 101, 102 }));
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Slot 098.preset", "Slot 099.preset", "Slot 100.preset",
                                                          "Slot 101.preset", "Slot 102.preset" }));
    for (int slot = 98; slot <= 102; ++slot)
    {
        const auto decoded = decodePresetFile (folder.getChildFile (slotFileName (slot)));
        ASSERT_TRUE (decoded.has_value()) << slot;
        EXPECT_EQ (*decoded, bytesOf (link.rig.instrument.presetInSlot (slot))) << slot;
    }
    EXPECT_EQ (progress.slots, std::vector<int> ({ 98, 99, 100, 101, 102 }));
    // Each announcement carries the number of slots already done and the total, so the counts run
    // 0 to 4 out of 5.
    EXPECT_EQ (progress.doneCounts, std::vector<int> ({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (progress.total, 5);
    EXPECT_TRUE (desk.dialogs.shown().empty()) << "nothing to replace, nothing to ask";
    EXPECT_TRUE (result.summary (true, folder, { 98, 102 }).startsWith ("5 slots of 5 backed up in"));
}

TEST (SlotBackup, AsksOnceBeforeReplacingFilesAndTouchesNothingWhenDeclined)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto folder = desk.root.folder;
    // Only slots 1 and 2 of the range 0-3 have files, which the question's count of 2 reflects.
    for (auto* name : { "Slot 001.preset", "Slot 002.preset" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("an older file of mine"));

    // The next OK/Cancel question is scripted to be answered with Cancel.
    desk.dialogs.planOkCancel (false);
    auto result = backUpSlots (*link.output, folder, { 0, 3 }, askThroughDialogs);
    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::declined);
    ASSERT_EQ (desk.dialogs.shown().size(), 1u);
    EXPECT_TRUE (desk.dialogs.shown()[0].message.contains ("2 preset files of slots 0-3")) << desk.dialogs.shown()[0].message;
    EXPECT_EQ (folder.getChildFile ("Slot 001.preset").loadFileAsString(), "an older file of mine");
    EXPECT_FALSE (folder.getChildFile ("Slot 000.preset").exists());
    // Waits for any late messages before checking that none reached the instrument, so a late one
    // can't be missed.
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());

    // Agreed once: every file of the range is written, the two old ones replaced.
    desk.dialogs.clear();
    desk.dialogs.planOkCancel (true);
    result = backUpSlots (*link.output, folder, { 0, 3 }, askThroughDialogs);
    EXPECT_TRUE (result.allSucceeded());
    EXPECT_EQ (desk.dialogs.shown().size(), 1u);
    // Slots 0 and 3 get new files, and slots 1 and 2 replace the text files written above.
    for (int slot = 0; slot <= 3; ++slot)
        EXPECT_EQ (decodePresetFile (folder.getChildFile (slotFileName (slot))),
                   bytesOf (link.rig.instrument.presetInSlot (slot)));
}

TEST (SlotBackup, CancelledHalfwayKeepsTheFilesSoFarWholeAndWritesNoOther)
{
    ScriptedDesk desk;
    PresetLink link;
    // Cancels from the fifth announced slot, in a range of ten.
    ScriptedProgress progress (5);
    const auto folder = desk.root.folder.getChildFile ("backup");

    const auto result = backUpSlots (*link.output, folder, { 0, 9 }, askThroughDialogs);

    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::cancelled);
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 0, 1, 2, 3, 4 }));
    // Exactly the five files, each whole: no later slot, no temporary file.
    EXPECT_EQ (fileNamesIn (folder).size(), 5) << fileNamesIn (folder).joinIntoString (", ");
    for (int slot = 0; slot <= 9; ++slot)
    {
        const auto file = folder.getChildFile (slotFileName (slot));
        if (slot < 5)
            EXPECT_EQ (decodePresetFile (file), bytesOf (link.rig.instrument.presetInSlot (slot)));
        else
            EXPECT_FALSE (file.exists()) << slot;
    }
    EXPECT_TRUE (result.summary (true, folder, { 0, 9 }).contains ("Cancelled: 5 slots were not fetched."));
}

TEST (SlotBackup, AFailingSlotIsNamedAndTheOthersAreKept)
{
    ScriptedDesk desk;
    // The option makes slot 3 fail, as the failed list below shows.
    PresetLink link ("preset-broken-slot=3");
    // Lowers the silence limit to 300 for this test, so the failing slot is given up quickly.
    ScopedSilenceLimit shortSilence (300);
    const auto folder = desk.root.folder;
    // Slot 3 already has a file with a different preset, which shows that a failed fetch leaves it
    // untouched. Because a file exists, the question has to be answered with OK.
    writePresetFile (folder.getChildFile ("Slot 003.preset"), patternPreset (77));
    desk.dialogs.planOkCancel (true);

    const auto result = backUpSlots (*link.output, folder, { 1, 5 }, askThroughDialogs);

    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::finished);
    EXPECT_EQ (result.failed, juce::Array<int> ({ 3 }));
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 1, 2, 4, 5 }));
    EXPECT_EQ (decodePresetFile (folder.getChildFile ("Slot 003.preset")), bytesOf (patternPreset (77)))
        << "the failed slot's file is left as it was";
    for (int slot : { 1, 2, 4, 5 })
        EXPECT_EQ (decodePresetFile (folder.getChildFile (slotFileName (slot))),
                   bytesOf (link.rig.instrument.presetInSlot (slot)));
    const auto summary = result.summary (true, folder, { 1, 5 });
    EXPECT_TRUE (summary.contains ("4 slots of 5 backed up")) << summary;
    EXPECT_TRUE (summary.contains ("Slot 3 could not be fetched")) << summary;
    EXPECT_FALSE (result.allSucceeded());
}

TEST (SlotBackup, ASuccessBetweenFailuresKeepsTheRunGoing)
{
    // Three failures, never two in a row: not an instrument that has gone.
    ScriptedDesk desk;
    // Failures at 0, 2 and 4 alternate with successes, so two failures never come in a row.
    PresetLink link ("preset-broken-slot=0,preset-broken-slot=2,preset-broken-slot=4");
    ScopedSilenceLimit shortSilence (100);
    ScriptedProgress progress;
    const auto folder = desk.root.folder.getChildFile ("backup");

    const auto result = backUpSlots (*link.output, folder, { 0, 5 }, askThroughDialogs);

    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::finished);
    EXPECT_EQ (progress.slots, std::vector<int> ({ 0, 1, 2, 3, 4, 5 })) << "every slot is tried";
    EXPECT_EQ (result.failed, juce::Array<int> ({ 0, 2, 4 }));
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 1, 3, 5 }));
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Slot 001.preset", "Slot 003.preset", "Slot 005.preset" }));
    const auto summary = result.summary (true, folder, { 0, 5 });
    EXPECT_TRUE (summary.contains ("Slots 0, 2, 4 could not be fetched")) << summary;
    EXPECT_FALSE (summary.contains ("stopped answering")) << summary;
}

TEST (SlotBackup, AnInstrumentThatStopsAnsweringEndsTheRunAfterThreeSlots)
{
    ScriptedDesk desk;
    PresetLink link ("preset-no-answer");
    ScopedSilenceLimit shortSilence (100);

    // An empty range means all slots, 0-127. After three failed slots the run stops, so 128 - 3 =
    // 125 slots are never tried, which is the number the summary names.
    const auto result = backUpSlots (*link.output, desk.root.folder, {}, askThroughDialogs);

    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::instrumentLost);
    EXPECT_EQ (result.failed, juce::Array<int> ({ 0, 1, 2 }));
    EXPECT_TRUE (result.succeeded.isEmpty());
    EXPECT_FALSE (desk.root.folder.getChildFile ("Slot 000.preset").exists());
    EXPECT_TRUE (result.summary (true, desk.root.folder, {}).contains ("stopped answering: 125 slots were not tried"));
}

TEST (SlotBackup, AFolderThatCantBeUsedIsSaidBeforeAnythingIsSent)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto file = desk.root.folder.getChildFile ("a file");
    ASSERT_TRUE (file.replaceWithText ("x"));

    // A plain file given as the folder is refused before anything is sent.
    auto result = backUpSlots (*link.output, file, {}, askThroughDialogs);
    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::folderProblem);
    EXPECT_TRUE (result.problem.contains ("is a file, not a folder")) << result.problem;

    // Restore from a folder that doesn't exist is refused as well.
    result = restoreSlots (*link.output, desk.root.folder.getChildFile ("missing"), {}, askThroughDialogs);
    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::folderProblem);
    EXPECT_TRUE (result.problem.contains ("does not exist")) << result.problem;

    // The root folder holds only scratch content and no Slot file, and restore refuses it.
    result = restoreSlots (*link.output, desk.root.folder, {}, askThroughDialogs);
    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::folderProblem);
    EXPECT_TRUE (result.problem.contains ("holds no preset file of slots 0-127")) << result.problem;

    // After all three refusals, no preset message reached the instrument and no dialog was shown.
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty());
    EXPECT_TRUE (desk.dialogs.shown().empty());
}

TEST (SlotRestore, SendsTheFolderAfterOneConfirmationNamingTheSlotsAndReadsEachBack)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto folder = desk.root.folder;
    // Each pair is a slot and the seed of the preset written to its file.
    const std::pair<int, int> files[] = { { 0, 11 }, { 1, 12 }, { 120, 13 } };
    for (auto [slot, seed] : files)
        writePresetFile (folder.getChildFile (slotFileName (slot)), patternPreset (seed));
    // A .preset file not named as a slot is not counted, so the question speaks of 3 files.
    ASSERT_TRUE (folder.getChildFile ("Bass.preset").replaceWithText ("not a slot file: ignored"));

    desk.dialogs.planOkCancel (false);
    auto result = restoreSlots (*link.output, folder, {}, askThroughDialogs);
    EXPECT_EQ (result.outcome, SlotRunResult::Outcome::declined);
    link.waitForArrivals();
    EXPECT_TRUE (link.presetMessagesReceived().empty()) << "nothing is sent before the OK";
    ASSERT_EQ (desk.dialogs.shown().size(), 1u);
    const auto question = desk.dialogs.shown()[0];
    EXPECT_EQ (question.title, "Send folder to slots :");
    EXPECT_TRUE (question.message.startsWith ("Replace the presets in slots 0-1, 120 of the Quarzwell with the 3 preset files of "))
        << question.message;
    // Slots without a file are listed as ranges and keep their presets.
    EXPECT_TRUE (question.message.contains ("Slots 2-119, 121-127 have no file there and keep their presets."))
        << question.message;

    desk.dialogs.clear();
    desk.dialogs.planOkCancel (true);
    result = restoreSlots (*link.output, folder, {}, askThroughDialogs);
    EXPECT_TRUE (result.allSucceeded()) << result.summary (false, folder, {});
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 0, 1, 120 }));
    for (auto [slot, seed] : files)
        EXPECT_EQ (link.rig.instrument.presetInSlot (slot), patternPreset (seed)) << slot;

    // Each slot is stored (1B) and then read back (1A, 19): the store is checked.
    std::vector<std::pair<int, int>> slotCommands;
    // Only 0x1a and 0x1b at byte 8 are kept, with the slot taken from byte 9. This compares the
    // store-then-read order for each slot without the other messages of the exchange.
    for (const auto& m : link.presetMessagesReceived())
        if (m[8] == 0x1a || m[8] == 0x1b)
            slotCommands.push_back ({ m[8], m[9] });
    EXPECT_EQ (slotCommands, (std::vector<std::pair<int, int>> { { 0x1b, 0 }, { 0x1a, 0 }, { 0x1b, 1 }, { 0x1a, 1 },
                                                                 { 0x1b, 120 }, { 0x1a, 120 } }));
}

TEST (SlotRestore, AFileThatIsNoPresetIsNamedAndTheOthersAreSent)
{
    ScriptedDesk desk;
    PresetLink link;
    const auto folder = desk.root.folder;
    writePresetFile (folder.getChildFile (slotFileName (4)), patternPreset (4));
    // Slot 5's file is text, so it can't be loaded as a preset.
    ASSERT_TRUE (folder.getChildFile (slotFileName (5)).replaceWithText ("words, not a preset"));
    writePresetFile (folder.getChildFile (slotFileName (6)), patternPreset (6));
    const auto before = link.rig.instrument.presetInSlot (5);
    desk.dialogs.planOkCancel (true);

    const auto result = restoreSlots (*link.output, folder, { 4, 6 }, askThroughDialogs);

    // The file's fault, not the instrument's: nothing was sent to slot 5.
    EXPECT_TRUE (result.failed.isEmpty());
    // Slot 5 is counted as an unusable file, not as a failed slot, because nothing was sent for
    // it.
    EXPECT_EQ (result.unusableFiles, juce::Array<int> ({ 5 }));
    EXPECT_FALSE (result.allSucceeded());
    EXPECT_EQ (result.succeeded, juce::Array<int> ({ 4, 6 }));
    EXPECT_EQ (link.rig.instrument.presetInSlot (5), before);
    EXPECT_EQ (link.rig.instrument.presetInSlot (6), patternPreset (6));
    // slotProblems holds the reason the file couldn't be loaded, prefixed with its slot.
    EXPECT_EQ (result.slotProblems, juce::StringArray ("Slot 5: This file is not an ulverin crypted firmware file."));
    const auto summary = result.summary (false, folder, { 4, 6 });
    EXPECT_TRUE (summary.contains ("Slot 5 kept its preset: its file can't be used.")) << summary;
    EXPECT_FALSE (summary.contains ("could not be stored")) << summary;
    EXPECT_TRUE (summary.endsWith ("Slot 5: This file is not an ulverin crypted firmware file.")) << summary;
}
