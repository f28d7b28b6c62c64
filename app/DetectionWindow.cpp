/*
 * Installs a presenter that shows a modal progress window for each detection run; the window's
 * thread runs the detection and passes each progress fraction to the bar.
 */
#include "DetectionWindow.h"

namespace HWDetector
{
DetectionWindow::DetectionWindow (DetectionRun& d)
    : juce::ThreadWithProgressWindow (title, true, false, 10000, "Cancel"), detection (d)
{
    setStatusMessage ("Please wait...");
}

void DetectionWindow::run()
{
    detection.run ([this] (double fraction) { setProgress (fraction); });
}

void showDetectionWindows()
{
    setPresenter ([] (DetectionRun& detection) {
        DetectionWindow window (detection);
        window.runThread (juce::Thread::Priority::normal);
    });
}
} // namespace HWDetector
