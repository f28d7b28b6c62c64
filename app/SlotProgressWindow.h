#pragma once

#include "presets/SlotBackup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The progress window of a run over the instrument's slots: a bar, the slot at
// hand, and Cancel. The run goes on on the message thread, whose waits keep
// the window painted and its Cancel heard; the window is modal, so nothing
// else of the program can be clicked meanwhile.
class SlotProgressWindow : public SlotProgress
{
public:
    explicit SlotProgressWindow (const juce::String& title);
    ~SlotProgressWindow() override;

    void slotStarting (int slot, int done, int total) override;
    bool cancelRequested() override;
    // Ends the run as Cancel does: the slot in flight finishes, no other starts.
    void cancel() { *cancelled = true; }

    juce::AlertWindow& getWindow() noexcept { return *window; }
    // The window that shows a run's progress now, if one does.
    static SlotProgressWindow* current();

private:
    double progress = 0.0; // read by the window's progress bar
    std::unique_ptr<juce::AlertWindow> window;
    // Set by the window's Cancel (or Escape), which may come after this object is gone.
    std::shared_ptr<bool> cancelled = std::make_shared<bool> (false);

    JUCE_DECLARE_NON_COPYABLE (SlotProgressWindow)
};

// Makes every run over the slots show a SlotProgressWindow (the window program).
void showSlotProgressWindows();
