#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace HWUpdater
{
// The modal progress window of a firmware transfer; its thread ends when the
// transfer does.
class UpdateWindow : public juce::ThreadWithProgressWindow
{
public:
    UpdateWindow();
    ~UpdateWindow() override;

    void run() override;
};

// Makes every firmware update show its progress in an UpdateWindow (the window program).
void showUpdateWindows();
} // namespace HWUpdater
