#pragma once

#include "device/Detection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace HWDetector
{
// The modal progress window shown while a detection run asks the outputs.
// The run itself happens on the window's thread; the message thread keeps
// the window alive meanwhile.
class DetectionWindow : public juce::ThreadWithProgressWindow
{
public:
    static constexpr const char* title = "Checking connection with Quarzwell synthesizer";

    explicit DetectionWindow (DetectionRun& detection);
    void run() override;

private:
    DetectionRun& detection;
};

// Makes every detection run show its progress window (the window program).
void showDetectionWindows();
} // namespace HWDetector
