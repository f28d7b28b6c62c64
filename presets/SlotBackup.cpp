/*
 * Backs up a range of the instrument's slots into preset files and sends such files back into
 * their slots. Both operations check the folder, gather the slots, ask one question through the
 * caller's SlotQuestion and then hand each slot to runOverSlots, which drives progress and
 * cancellation and sorts every slot into the result's lists. The presenter set through
 * setSlotProgressPresenter is read at the start of each run; without one a silent progress is
 * used. SlotRunResult::summary afterwards turns the outcome and lists into sentences for the user.
 */
#include "presets/SlotBackup.h"

#include "device/Settings.h"
#include "platform/StrictText.h"
#include "presets/PresetFiles.h"

#include <juce_events/juce_events.h>

namespace
{
// Slots that fail one after another mean an instrument that has gone: the run
// stops rather than wait out the silence of every slot that is left.
constexpr int failuresInARowLimit = 3;

// A function-local static, so it exists before the first run and setSlotProgressPresenter replaces
// it in place for all later runs.
SlotProgressPresenter& presenter()
{
    static SlotProgressPresenter installed;
    return installed;
}

// Stands in when no presenter is set or the presenter gives none: it shows nothing and never
// cancels.
struct SilentProgress : SlotProgress
{
    void slotStarting (int, int, int) override {}
    bool cancelRequested() override { return false; }
};

std::unique_ptr<SlotProgress> makeProgress (const juce::String& title)
{
    // An empty std::function tests false; a presenter may also return null, and both fall back to
    // the silent progress.
    if (presenter())
        if (auto progress = presenter() (title))
            return progress;
    return std::make_unique<SilentProgress>();
}

// "3, 17, 20-23"
juce::String describeSlots (const juce::Array<int>& slots)
{
    // Groups runs of consecutive slots: {3, 17, 20, 21, 22, 23} gives "3", then "17", then j walks
    // from 20 to 23 for "20-23". It expects the slots in ascending order, as every caller builds
    // them; an empty array gives an empty string.
    juce::StringArray parts;
    for (int i = 0; i < slots.size();)
    {
        int j = i;
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;
        parts.add (j == i ? juce::String (slots[i]) : juce::String (slots[i]) + "-" + juce::String (slots[j]));
        i = j + 1;
    }
    return parts.joinIntoString (", ");
}

// plural (1, "slot", "slots") gives "1 slot"; 0 and every other count take the second form, "0
// slots".
juce::String plural (int count, const char* one, const char* many)
{
    return juce::String (count) + " " + (count == 1 ? one : many);
}

// "slot 5" or "slots 3, 17, 20-23"; "Slot 5" or "Slots ..." to begin a sentence.
juce::String slotsCalled (const juce::Array<int>& slots, bool capital = false)
{
    const juce::String word = slots.size() == 1 ? "slot " : "slots ";
    // With capital set, "slots " becomes "Slots ", so the phrase can open a sentence.
    return (capital ? word.substring (0, 1).toUpperCase() + word.substring (1) : word) + describeSlots (slots);
}

juce::String slotsCalled (SlotRange range)
{
    // Lower case only: range.describe() gives "0-127", or "5" for a one-slot range.
    return (range.size() == 1 ? "slot " : "slots ") + range.describe();
}

// What one slot of a run came to.
enum class SlotTry
{
    succeeded,
    failed,      // the instrument did not fetch or store it
    fileUnusable // restore: its file can't be used, so nothing was sent
};

bool usableFolder (const juce::File& folder, SlotRunResult& result, bool create)
{
    // Checked in order: no path, a file in the folder's place, a missing folder (made only when
    // create is set, and only tried when it is not already a directory), then write access, which
    // only a backup needs.
    if (folder == juce::File())
        result.problem = "No folder was given.";
    else if (folder.existsAsFile())
        result.problem = folder.getFullPathName() + " is a file, not a folder.";
    else if (! folder.isDirectory() && ! (create && folder.createDirectory()))
        result.problem = "The folder " + folder.getFullPathName() + (create ? " can't be made." : " does not exist.");
    else if (create && ! folder.hasWriteAccess())
        result.problem = "The folder " + folder.getFullPathName() + " can't be written.";
    else
        return true;
    // Every refusal leaves a folderProblem with its sentence in problem; a usable folder leaves
    // the result untouched.
    result.outcome = SlotRunResult::Outcome::folderProblem;
    return false;
}

// Runs `each` for every slot in `slots` with progress and cancellation; `each`
// says what the slot came to. Stops after failuresInARowLimit failures of the
// instrument in a row; a file that can't be used says nothing of the instrument.
template <typename Each>
void runOverSlots (const juce::Array<int>& slots, const juce::String& title, SlotRunResult& result, Each each)
{
    auto progress = makeProgress (title);
    int failuresInARow = 0;
    // With failuresInARowLimit 3 and slots 0 to 9, failures at 4, 5 and 6 stop the run at 6 with
    // three slots untried. A third failure on the last slot does not count as a lost instrument:
    // the run simply ends as finished.
    for (int i = 0; i < slots.size(); ++i)
    {
        // A quit asked for while the run waits ends it too: the message loop
        // no longer runs, so no transfer could finish.
        if (progress->cancelRequested() || juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        {
            result.outcome = SlotRunResult::Outcome::cancelled;
            return;
        }
        // Cancellation is looked at before every slot, the first included, so a run may end before
        // any slot is tried.
        progress->slotStarting (slots[i], i, slots.size());
        const auto tried = each (slots[i]);
        if (tried == SlotTry::succeeded)
        {
            result.succeeded.add (slots[i]);
            failuresInARow = 0;
            continue;
        }
        if (tried == SlotTry::fileUnusable)
        {
            // An unusable file neither resets nor adds to the count of failures in a row.
            result.unusableFiles.add (slots[i]);
            continue;
        }
        // The lambda sets writeFailed before it returns failed; that slot is then not added to
        // failed, so the summary counts it among the slots not backed up.
        if (result.outcome == SlotRunResult::Outcome::writeFailed)
            return; // the next files would fail as this one did
        result.failed.add (slots[i]);
        if (++failuresInARow >= failuresInARowLimit && i + 1 < slots.size())
        {
            result.outcome = SlotRunResult::Outcome::instrumentLost;
            return;
        }
    }
}
} // namespace

//==============================================================================
juce::String SlotRange::describe() const
{
    return first == last ? juce::String (first) : juce::String (first) + "-" + juce::String (last);
}

bool SlotRange::parse (const juce::String& text, SlotRange& range, juce::String& error)
{
    // Without a dash both texts are the whole input, so "5" gives 5-5; with one, it is split at
    // the first dash and each side trimmed, so " 7 - 9 " gives 7-9. On either error the range
    // passed in is left unchanged.
    const auto trimmed = text.trim();
    const auto dash = trimmed.indexOfChar ('-');
    const auto firstText = dash < 0 ? trimmed : trimmed.substring (0, dash).trim();
    const auto lastText = dash < 0 ? trimmed : trimmed.substring (dash + 1).trim();
    const auto first = decimalNumber (firstText), last = decimalNumber (lastText);
    // A number is a slot only when decimalNumber gave one and it is below slotCount.
    auto isSlot = [] (std::optional<int> n) { return n.has_value() && *n < slotCount; };
    if (! isSlot (first) || ! isSlot (last))
    {
        error = "\"" + text + "\" is no slot range: write A-B or A, with slots from 0 to 127.";
        return false;
    }
    const SlotRange parsed { *first, *last };
    if (parsed.first > parsed.last)
    {
        error = "\"" + text + "\" is no slot range: its first slot comes after its last.";
        return false;
    }
    range = parsed;
    return true;
}

juce::String slotFileName (int slot)
{
    // Padded to three digits: slot 7 gives "Slot 007" followed by presetExtension.
    return "Slot " + juce::String (slot).paddedLeft ('0', 3) + presetExtension;
}

void setSlotProgressPresenter (SlotProgressPresenter p)
{
    // Read by makeProgress when each later run starts; a run already going keeps the progress it
    // made.
    presenter() = std::move (p);
}

//==============================================================================
SlotRunResult backUpSlots (MidiOutputPort& output, const juce::File& folder, SlotRange range, const SlotQuestion& ask)
{
    SlotRunResult result;
    // The folder is made here when missing, so a backup can go into a new folder.
    if (! usableFolder (folder, result, true))
        return result;

    juce::Array<int> slots;
    juce::StringArray existing;
    for (int slot = range.first; slot <= range.last; ++slot)
    {
        slots.add (slot);
        if (folder.getChildFile (slotFileName (slot)).exists())
            existing.add (slotFileName (slot));
    }
    // Asked only when at least one file of the range exists; the question names the first such
    // file and adds "..." when there are more. The false marks it as a question about files rather
    // than about the instrument.
    if (! existing.isEmpty()
        && ! ask ("Back up all slots :",
                  folder.getFullPathName() + " already holds " + plural (existing.size(), "preset file", "preset files")
                      + " of " + slotsCalled (range) + " (" + existing[0] + (existing.size() > 1 ? ", ..." : "")
                      + "). Replace them with the presets of the Quarzwell?",
                  false))
    {
        result.outcome = SlotRunResult::Outcome::declined;
        return result;
    }

    runOverSlots (slots, "Backing up " + slotsCalled (range), result, [&] (int slot) {
        // A fresh Preset per slot, so each fetch starts from an empty transfer state; a failed
        // fetch leaves the slot's file untouched.
        Preset preset;
        if (! fetchSlot (output, (uint8_t) slot, preset))
            return SlotTry::failed;
        const auto saved = replaceWithPresetFile (preset, folder.getChildFile (slotFileName (slot)));
        if (! saved)
        {
            // Setting writeFailed here is what makes runOverSlots stop after this slot.
            result.outcome = SlotRunResult::Outcome::writeFailed;
            result.problem = "The preset of slot " + juce::String (slot) + " could not be saved: " + saved.sentence
                             + " Is the folder read-only, or the disk full?";
        }
        return saved ? SlotTry::succeeded : SlotTry::failed;
    });
    return result;
}

SlotRunResult restoreSlots (MidiOutputPort& output, const juce::File& folder, SlotRange range, const SlotQuestion& ask)
{
    SlotRunResult result;
    // Passing false: the folder is not made, since a restore needs files already in it.
    if (! usableFolder (folder, result, false))
        return result;

    juce::Array<int> slots;
    for (int slot = range.first; slot <= range.last; ++slot)
    {
        // Whatever stands at a slot file's name is read as one, so that a
        // folder or a pipe there is named rather than passed over.
        if (folder.getChildFile (slotFileName (slot)).exists())
            slots.add (slot);
        else
            result.withoutFile.add (slot);
    }
    if (slots.isEmpty())
    {
        // A usable folder with no file of the range is still a folderProblem: nothing would be
        // sent.
        result.outcome = SlotRunResult::Outcome::folderProblem;
        result.problem = folder.getFullPathName() + " holds no preset file of " + slotsCalled (range) + " (named \""
                         + slotFileName (range.first) + "\" and so on).";
        return result;
    }

    const bool one = slots.size() == 1;
    auto question = juce::String (one ? "Replace the preset in " : "Replace the presets in ") + slotsCalled (slots)
                    + " of the Quarzwell with the " + (one ? juce::String ("preset file") : juce::String (slots.size()) + " preset files")
                    + " of " + folder.getFullPathName() + "?";
    if (! result.withoutFile.isEmpty())
        question << " " << slotsCalled (result.withoutFile, true)
                 << (result.withoutFile.size() == 1 ? " has no file there and keeps its preset."
                                                    : " have no file there and keep their presets.");
    // True marks this as a warning about the instrument's slots.
    if (! ask ("Send folder to slots :", question, true))
    {
        result.outcome = SlotRunResult::Outcome::declined;
        return result;
    }

    // Named by the slots that have a file, which the progress counts.
    const auto title = slots.size() == 1 || describeSlots (slots).length() <= 24
                           ? "Sending " + juce::String (slots.size() == 1 ? "a preset" : "presets") + " to "
                                 + slotsCalled (slots)
                           : "Sending " + juce::String (slots.size()) + " presets to their slots";
    runOverSlots (slots, title, result, [&] (int slot) {
        Preset preset;
        // The file is read before anything goes to the instrument, so an unusable file costs no
        // transfer and is not held against the instrument.
        const auto loaded = loadFromFile (preset, folder.getChildFile (slotFileName (slot)));
        if (! loaded)
        {
            result.slotProblems.add ("Slot " + juce::String (slot) + ": " + loaded.sentence);
            return SlotTry::fileUnusable;
        }
        // Another transfer running would make the upload fail as busy; this counts as a failure of
        // the instrument toward the limit.
        if (isPresetTransferRunning())
            return SlotTry::failed;
        // Only a whole upload is stored; the slot is then read back, as a store
        // is never answered.
        if (! preset.sendToInstrument (output))
            return SlotTry::failed;
        // The store slot is set only after a whole upload; the fetch that follows is the only
        // check that it was stored, by comparing every byte of the block.
        setStoreSlot (output, (uint8_t) slot);
        Preset stored;
        return fetchSlot (output, (uint8_t) slot, stored) && stored.getBlock() == preset.getBlock() ? SlotTry::succeeded
                                                                                                    : SlotTry::failed;
    });
    return result;
}

//==============================================================================
juce::String SlotRunResult::summary (bool backup, const juce::File& folder, SlotRange range) const
{
    const auto where = folder.getFullPathName();
    // A folder problem or a declined question has nothing more to report than its one sentence.
    if (outcome == Outcome::folderProblem)
        return problem;
    if (outcome == Outcome::declined)
        return backup ? "Nothing was backed up: " + where + " was left as it was."
                      : juce::String ("Nothing was sent: the slots of the Quarzwell were left as they were.");

    juce::StringArray sentences;
    // The slots neither tried nor planned are the ones counted as left over: a backup of 0-127
    // cancelled after 10 successes and 2 failures reports 116 slots not fetched. For a restore,
    // the slots without a file are not planned.
    const int tried = succeeded.size() + failed.size() + unusableFiles.size();
    const int planned = backup ? range.size() : range.size() - withoutFile.size();
    if (backup)
        sentences.add (plural (succeeded.size(), "slot", "slots") + " of " + juce::String (planned)
                       + " backed up in " + where + (succeeded.isEmpty() ? "." : " (" + describeSlots (succeeded) + ")."));
    else
        sentences.add (plural (succeeded.size(), "slot", "slots") + " of " + juce::String (planned)
                       + " sent from " + where + " and read back identical"
                       + (succeeded.isEmpty() ? "." : " (" + describeSlots (succeeded) + ")."));

    const bool one = failed.size() == 1;
    if (! failed.isEmpty())
        sentences.add (slotsCalled (failed, true)
                       + (backup ? (one ? " could not be fetched; its file was left as it was."
                                        : " could not be fetched; their files were left as they were.")
                                 : (one ? " could not be stored as its file holds it."
                                        : " could not be stored as their files hold them.")));
    if (! unusableFiles.isEmpty())
        sentences.add (slotsCalled (unusableFiles, true)
                       + (unusableFiles.size() == 1 ? " kept its preset: its file can't be used."
                                                    : " kept their presets: their files can't be used."));
    if (outcome == Outcome::cancelled)
        sentences.add ("Cancelled: " + plural (planned - tried, "slot was", "slots were") + " not "
                       + (backup ? "fetched." : "sent."));
    if (outcome == Outcome::instrumentLost)
        sentences.add ("The Quarzwell stopped answering: " + plural (planned - tried, "slot was", "slots were")
                       + " not tried.");
    if (outcome == Outcome::writeFailed)
        sentences.add (problem + " " + plural (planned - tried, "slot was", "slots were")
                       + " not backed up.");
    if (! backup && ! withoutFile.isEmpty())
        sentences.add (slotsCalled (withoutFile, true)
                       + (withoutFile.size() == 1 ? " has no file there and kept its preset."
                                                  : " have no file there and kept their presets."));
    // The reasons for unusable files come last, one sentence each.
    sentences.addArray (slotProblems);
    return sentences.joinIntoString (" ");
}
