#pragma once

#include "Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Real modal windows, on the message thread. The boxes and the name dialog
// are drawn in the look given (JUCE's default look when none is).
class WindowDialogs : public Dialogs
{
public:
    explicit WindowDialogs (juce::LookAndFeel* windowLook = nullptr) : look (windowLook) {}

    void showMessage (DialogIcon, const juce::String& title, const juce::String& message) override;
    bool showOkCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    Answer showYesNoCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder,
                                               const juce::String& patterns) override;
    juce::File chooseFolder (const juce::String& title, const juce::File& initialFolder) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::File& proposal,
                                 const juce::String& patterns) override;
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override;
    void showAddress (DialogIcon, const juce::String& title, const juce::String& message,
                      const juce::String& address) override;
    void closeAll() override;

private:
    // Runs a box or dialog window modally in the look given; 0 when the
    // program closes it.
    int runModal (juce::Component& window);

    juce::LookAndFeel* look;
    bool closing = false;
    juce::Array<juce::Component::SafePointer<juce::Component>> openBoxes;
};
