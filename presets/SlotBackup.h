#pragma once

#include "platform/MidiPorts.h"
#include "presets/PresetTransfer.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// All the instrument's slots at once: a range of slots backed up into a folder
// of preset files named "Slot 000.preset" to "Slot 127.preset", and such a
// folder sent back into the slots. The window program and the command-line
// tool run the same two operations; each shows their progress its own way.

inline constexpr int slotCount = 128; // what a 7-bit slot byte carries

struct SlotRange
{
    int first = 0;
    int last = slotCount - 1;

    int size() const { return last - first + 1; }
    bool contains (int slot) const { return slot >= first && slot <= last; }
    juce::String describe() const; // "0-127", or "5" for one slot

    // "A-B" or "A", each 0 to 127, A no greater than B; false with the sentence that says why.
    static bool parse (const juce::String& text, SlotRange& range, juce::String& error);
};

// "Slot 007.preset"
juce::String slotFileName (int slot);

// What a run tells the one who watches it, and asks of them.
class SlotProgress
{
public:
    virtual ~SlotProgress() = default;
    // Before each slot: `done` of `total` slots are behind.
    virtual void slotStarting (int slot, int done, int total) = 0;
    // Looked at before each slot; true ends the run there.
    virtual bool cancelRequested() = 0;
};

// Asks the one who runs the operation its one question; true goes on.
// `aboutTheInstrument`: the question is about the instrument's slots (a
// warning), not about files.
using SlotQuestion = std::function<bool (const juce::String& title, const juce::String& question, bool aboutTheInstrument)>;

// How runs show their progress: the window program puts up a progress window
// with Cancel, the tool prints lines. Without a presenter nothing is shown and
// nothing cancels a run.
using SlotProgressPresenter = std::function<std::unique_ptr<SlotProgress> (const juce::String& title)>;
void setSlotProgressPresenter (SlotProgressPresenter presenter);

struct SlotRunResult
{
    enum class Outcome
    {
        finished,      // every slot was tried (some may have failed)
        cancelled,     // the user stopped it between two slots
        declined,      // the user did not confirm: nothing happened
        instrumentLost,// several slots in a row failed: the rest were not tried
        folderProblem, // the folder can't be used: nothing happened
        writeFailed    // a slot's file could not be written (a full disk): the rest were not tried
    };

    Outcome outcome = Outcome::finished;
    juce::Array<int> succeeded; // slots backed up, or stored and read back identical
    juce::Array<int> failed;        // the instrument did not fetch or store them
    juce::Array<int> unusableFiles; // restore: slots whose file can't be used; nothing was sent to them
    juce::Array<int> withoutFile; // restore: slots of the range that have no file in the folder
    juce::String problem;         // folderProblem, writeFailed: the sentence that says why
    juce::StringArray slotProblems; // "Slot 5: ..." for each of unusableFiles: why

    // What happened, in sentences for the user: which slots, where, what failed.
    juce::String summary (bool backup, const juce::File& folder, SlotRange range) const;
    bool allSucceeded() const { return outcome == Outcome::finished && failed.isEmpty() && unusableFiles.isEmpty(); }
};

// Fetches every slot of the range into "Slot NNN.preset" files in the folder,
// which is made when it is missing. Existing files of those names are replaced
// only after one question. Each file is written whole through a temporary file,
// so a cancelled or failed run leaves no half-written file; a file that can't
// be written (a full disk) fails its slot, and says so.
SlotRunResult backUpSlots (MidiOutputPort& output, const juce::File& folder, SlotRange range, const SlotQuestion& ask);

// Sends the "Slot NNN.preset" files of the folder that fall in the range into
// their slots, after one confirmation that names the slots; each slot is read
// back and compared with its file.
SlotRunResult restoreSlots (MidiOutputPort& output, const juce::File& folder, SlotRange range, const SlotQuestion& ask);
