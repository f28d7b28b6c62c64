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
} // namespace

UpdateWindow::UpdateWindow() : juce::ThreadWithProgressWindow ("Firmware update:", true, false, 10000, "Cancel")
{
    setStatusMessage ("Downloading the firmware, do not unplug or power off the Quarzwell...");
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
        window.runThread (juce::Thread::Priority::normal);
    });
}
} // namespace HWUpdater
