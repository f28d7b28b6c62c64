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

// The program closes once the update is over: the progress window, now or
// when it comes, says so instead of vanishing without a word.
void noteProgramClosing();
} // namespace HWUpdater
