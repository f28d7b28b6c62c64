#include "app/UpdateWindow.h"

#include "firmware/FirmwareUpdate.h"
#include "firmware/LPC23XXUpdater.h"

namespace HWUpdater
{
namespace
{
// How often the window's thread looks at the transfer; the window itself
// repaints on its own timer.
constexpr int progressPollInterval = 10;

bool programClosing = false;
UpdateWindow* shownWindow = nullptr;

juce::String statusMessage()
{
    return programClosing ? "Downloading the firmware; the program closes once it is over. Do not unplug or power off "
                            "the Quarzwell..."
                          : "Downloading the firmware, do not unplug or power off the Quarzwell...";
}
} // namespace

UpdateWindow::UpdateWindow() : juce::ThreadWithProgressWindow ("Firmware update:", true, false, 10000, "Cancel")
{
    setStatusMessage (statusMessage());
}

void noteProgramClosing()
{
    programClosing = true;
    if (shownWindow != nullptr)
        shownWindow->setStatusMessage (statusMessage());
}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::run()
{
    while (! threadShouldExit() && firmwareUpdater.isUpdating())
    {
        setProgress (firmwareUpdater.getProgress());
        wait (progressPollInterval);
    }
}

void showUpdateWindows()
{
    setProgressPresenter ([] {
        UpdateWindow window;
        const juce::ScopedValueSetter<UpdateWindow*> shown (shownWindow, &window);
        window.runThread (juce::Thread::Priority::normal);
    });
}
} // namespace HWUpdater
