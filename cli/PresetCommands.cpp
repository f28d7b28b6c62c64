/*
 * Preset commands: check and show read a file through loadPreset, pull and push move one slot
 * between a file and the instrument, and moveAllSlots backs up or restores a range of slots in a
 * folder. Each command that talks to the instrument settles what it can locally first, then
 * connects an InstrumentLink and turns the transfer's outcome into an ExitCode. During a slot run,
 * ConsoleSlotProgress is installed as the progress presenter and removed once the run returns.
 */
#include "Commands.h"

#include "ConsoleProgress.h"
#include "device/InstrumentLink.h"
#include "platform/ConsoleDialogs.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"
#include "presets/SlotBackup.h"

// Presets: a file checked or shown, a slot into a file and back, all slots
// into a folder and back.

ExitCode Commands::loadPreset (const juce::File& file, Preset& preset)
{
    // The failed result converts to false and is handed on whole, so notOfItsKind can say which
    // way the file failed.
    if (const auto loaded = loadFromFile (preset, file); ! loaded)
        return notOfItsKind (file, loaded, "valid preset file"); // missing, a folder, too large, of another kind, incomplete
    return ExitCode::done;
}

ExitCode Commands::checkPreset (const juce::File& file)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;
    print (file.getFullPathName() + " is a valid preset file.");
    return ExitCode::done;
}

ExitCode Commands::showPreset (const juce::File& file)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;

    const auto& block = preset.getBlock();
    print (file.getFullPathName() + ": a preset of " + juce::String ((int) block.getSize()) + " bytes");
    // Rows of 16 bytes, each led by its offset in four hex digits: a 40-byte block gives rows
    // 0000, 0010 and 0020, the last holding 8 bytes.
    for (size_t offset = 0; offset < block.getSize(); offset += 16)
    {
        const auto count = juce::jmin<size_t> (16, block.getSize() - offset);
        print ("  " + juce::String::toHexString ((int) offset).paddedLeft ('0', 4) + "  "
               + juce::String::toHexString (static_cast<const uint8_t*> (block.getData()) + offset, (int) count)
                     .toUpperCase());
    }
    return ExitCode::done;
}

ExitCode Commands::pullPreset (int slot, const juce::File& file)
{
    // Everything about the file is settled before the instrument is asked.
    if (file.isDirectory())
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is a folder, not a file.");
    if (auto code = folderExistsFor (file); code != ExitCode::done)
        return code;
    // Write access to the folder and to any existing file is checked here, so a file that cannot
    // be written fails before the slot is requested.
    if (! file.getParentDirectory().hasWriteAccess() || (file.exists() && ! file.hasWriteAccess()))
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    // An existing file is replaced only if it already loads as a preset and the answer is yes; no
    // and cancel both leave it.
    if (file.exists())
    {
        Preset existing;
        if (! loadFromFile (existing, file))
            return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a preset file, so it is not "
                                                    "replaced: it was left as it was.");
        if (consoleDialogs.showYesNoCancel (DialogIcon::question, "Overwrite preset :",
                                            "Are you sure to overwrite the previous preset ?")
            != Dialogs::yes)
            return fail (ExitCode::notConfirmed, file.getFullPathName() + " was left as it was.");
    }

    InstrumentLink link { dispatchToLivePresets };
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    // A failed reception leaves the file as it was.
    if (const auto received = receivePresetToFile (*link.getOutput(), file, (uint8_t) slot); ! received)
    {
        tell (received);
        // The title tells a local storing failure from an instrument failure, so a file that could
        // not be written exits with fileProblem.
        return received.title == "Storing error" ? ExitCode::fileProblem : ExitCode::instrumentFailed;
    }

    // The saved file is loaded again, so success is reported only for a file that reads back as a
    // preset.
    Preset written;
    if (! loadFromFile (written, file))
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    print ("The preset of slot " + juce::String (slot) + " is saved in " + file.getFullPathName() + ".");
    return ExitCode::done;
}

ExitCode Commands::pushPreset (const juce::File& file, int slot, bool verify)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;

    InstrumentLink link { dispatchToLivePresets };
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    // After a failed upload no store command went out; the store is never
    // answered, so --verify reads the slot back.
    if (const auto sent = sendPresetFromFile (*link.getOutput(), file, (uint8_t) slot, verify); ! sent)
    {
        tell (sent);
        return ExitCode::instrumentFailed;
    }
    print ("The preset of " + file.getFullPathName() + " is stored in slot " + juce::String (slot) + ".");
    // The read-back is reported only when it was asked for, because only then did
    // sendPresetFromFile compare the slot with the file.
    if (verify)
        print ("Slot " + juce::String (slot) + " was read back: it holds the preset of the file.");
    return ExitCode::done;
}

namespace
{
// A run over the slots on the standard error.
struct ConsoleSlotProgress : SlotProgress
{
    explicit ConsoleSlotProgress (juce::String title) : bar (std::move (title)) {}

    void slotStarting (int slot, int done, int total) override
    {
        // done counts the slots already finished, so done 2 of total 5 for slot 12 shows "slot  12
        // (3 of 5)", the number padded to three places on a terminal.
        const auto counted = " (" + juce::String (done + 1) + " of " + juce::String (total) + ")";
        if (bar.isTerminal())
            bar.redraw (done, total, "slot " + juce::String (slot).paddedLeft (' ', 3) + counted);
        else
            bar.line ("slot " + juce::String (slot) + counted);
    }

    // This presenter never asks a run to stop.
    bool cancelRequested() override { return false; }

    ConsoleProgress bar;
};
} // namespace

ExitCode Commands::moveAllSlots (bool backup, const juce::File& folder, const juce::String& slots)
{
    SlotRange range;
    juce::String error;
    if (! SlotRange::parse (slots, range, error))
        return fail (ExitCode::usage, error);

    InstrumentLink link { dispatchToLivePresets };
    if (auto code = connect (link); code != ExitCode::done)
        return code;

    // The console presenter is set only for this run and cleared again as soon as backUpSlots or
    // restoreSlots returns.
    setSlotProgressPresenter ([] (const juce::String& title) -> std::unique_ptr<SlotProgress> {
        return std::make_unique<ConsoleSlotProgress> (title);
    });
    // Questions about the instrument get the warning icon, all others the question icon.
    auto ask = [this] (const juce::String& title, const juce::String& question, bool aboutTheInstrument) {
        return consoleDialogs.showOkCancel (aboutTheInstrument ? DialogIcon::warning : DialogIcon::question, title,
                                            question);
    };
    const auto result = backup ? backUpSlots (*link.getOutput(), folder, range, ask)
                               : restoreSlots (*link.getOutput(), folder, range, ask);
    setSlotProgressPresenter ({});

    const auto summary = result.summary (backup, folder, range);
    // Folder, writing and declined outcomes end here with their own codes; the other three go on
    // to the checks on the result's lists.
    switch (result.outcome)
    {
        case SlotRunResult::Outcome::folderProblem:
        case SlotRunResult::Outcome::writeFailed: return fail (ExitCode::fileProblem, summary);
        case SlotRunResult::Outcome::declined: return fail (ExitCode::notConfirmed, summary);
        case SlotRunResult::Outcome::finished:
        case SlotRunResult::Outcome::cancelled:
        case SlotRunResult::Outcome::instrumentLost: break;
    }
    // The instrument's faults come first; a slot file that can't be used is the file's fault.
    if (result.outcome == SlotRunResult::Outcome::instrumentLost || ! result.failed.isEmpty())
        return fail (ExitCode::instrumentFailed, summary);
    if (! result.unusableFiles.isEmpty())
        return fail (ExitCode::fileProblem, summary);
    // A run that reports neither failed slots nor unusable files but still did not succeed in full
    // is counted as the instrument's fault.
    if (! result.allSucceeded())
        return fail (ExitCode::instrumentFailed, summary);
    print (summary);
    return ExitCode::done;
}

