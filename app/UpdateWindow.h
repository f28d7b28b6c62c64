#pragma once

#include "firmware/FirmwareUpdate.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace HWUpdater
{
// The modal progress window of a step of the firmware update (the wait for
// the boot loader, the transfer); its thread ends when the step does, and the
// window paints its progress throughout.
class UpdateWindow : public juce::ThreadWithProgressWindow
{
public:
    explicit UpdateWindow (const UpdateStep& step);
    ~UpdateWindow() override;

    void run() override;

    // The sentence under the title now says that the program closes once the
    // update is over.
    void tellProgramClosing();

private:
    const UpdateStep& step;
};

// Makes every firmware update show its steps in an UpdateWindow (the window program).
void showUpdateWindows();

// The program closes once the update is over: the progress window, now or
// when it comes, says so instead of vanishing without a word.
void noteProgramClosing();
} // namespace HWUpdater
