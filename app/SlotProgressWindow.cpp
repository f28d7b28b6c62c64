/*
 * Puts a modal progress box with Cancel over a run through the slots, keeps it as the one
 * current() returns, and moves its bar and text on at each slot.
 */
#include "app/SlotProgressWindow.h"

#include "app/PanelLook.h"

namespace
{
SlotProgressWindow* shown = nullptr;
}

SlotProgressWindow::SlotProgressWindow (const juce::String& title)
    : window (std::make_unique<juce::AlertWindow> (title, "Please wait...", juce::MessageBoxIconType::NoIcon))
{
    window->setLookAndFeel (&panel_look::get());
    window->addProgressBarComponent (progress);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->centreAroundComponent (juce::TopLevelWindow::getActiveTopLevelWindow(), window->getWidth(),
                                   window->getHeight());
    window->setVisible (true);
    // The callback holds its own copy of the shared flag, so a Cancel that arrives after this
    // object is gone still writes to a live bool.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([flag = cancelled] (int) { *flag = true; }),
                             false);
    shown = this;
}

SlotProgressWindow::~SlotProgressWindow()
{
    // A window made later may hold the slot; only this window's own entry is cleared.
    if (shown == this)
        shown = nullptr;
    window->exitModalState (0);
    window.reset();
}

void SlotProgressWindow::slotStarting (int slot, int done, int total)
{
    // A zero total leaves the bar empty; slot 5 with done 2 of 8 gives 0.25 and "Slot 5 (3 of
    // 8)...".
    progress = total > 0 ? (double) done / (double) total : 0.0;
    window->setMessage ("Slot " + juce::String (slot) + " (" + juce::String (done + 1) + " of " + juce::String (total)
                        + ")...");
}

bool SlotProgressWindow::cancelRequested()
{
    return *cancelled;
}

SlotProgressWindow* SlotProgressWindow::current()
{
    return shown;
}

void showSlotProgressWindows()
{
    setSlotProgressPresenter ([] (const juce::String& title) -> std::unique_ptr<SlotProgress> {
        return std::make_unique<SlotProgressWindow> (title);
    });
}
