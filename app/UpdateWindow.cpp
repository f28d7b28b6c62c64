#include "app/UpdateWindow.h"

#include "app/PanelLook.h"

namespace HWUpdater
{
namespace
{
// How often the window's thread looks at the step; the window itself
// repaints on its own timer.
constexpr int progressPollInterval = 10;

bool programClosing = false;
UpdateWindow* shownWindow = nullptr;

juce::String statusMessage (UpdateStep::Kind kind, bool closing)
{
    if (kind == UpdateStep::Kind::bootLoaderWait)
        return closing ? "Waiting for the boot loader; the program closes once the update is over..."
                       : "Waiting for the boot loader...";
    return closing ? "Downloading the firmware; the program closes once it is over. Do not unplug or power off "
                     "the Quarzwell..."
                   : "Downloading the firmware, do not unplug or power off the Quarzwell...";
}
} // namespace

UpdateWindow::UpdateWindow (const UpdateStep& s)
    : juce::ThreadWithProgressWindow ("Firmware update:", true, false, 10000, "Cancel"), step (s)
{
    // The panel's look, as the slot progress window: the library's own bar is
    // dark on the dark box and shows only its percentage.
    getAlertWindow()->setLookAndFeel (&panel_look::get());
    setStatusMessage (statusMessage (step.kind, programClosing));
}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::tellProgramClosing()
{
    setStatusMessage (statusMessage (step.kind, true));
}

void noteProgramClosing()
{
    programClosing = true;
    if (shownWindow != nullptr)
        shownWindow->tellProgramClosing();
}

void UpdateWindow::run()
{
    while (! threadShouldExit() && ! step.finished())
    {
        setProgress (step.progress());
        wait (progressPollInterval);
    }
}

void showUpdateWindows()
{
    setProgressPresenter ([] (const UpdateStep& step) {
        UpdateWindow window (step);
        const juce::ScopedValueSetter<UpdateWindow*> shown (shownWindow, &window);
        window.runThread (juce::Thread::Priority::normal);
    });
}
} // namespace HWUpdater
