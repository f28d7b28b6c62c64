#pragma once

#include "Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// Real modal windows, on the message thread. The boxes and the name dialog
// are drawn in the look given (JUCE's default look when none is).
class WindowDialogs : public Dialogs
{
public:
    explicit WindowDialogs (juce::LookAndFeel* windowLook = nullptr) : look (windowLook) {}

    void showMessage (DialogIcon, const juce::String& title, const juce::String& message) override;
    bool showOkCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    Answer showYesNoCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    // JUCE's file choosers (a desktop's own where one is installed). A chosen
    // name that can't be the real name on disk (not UTF-8 text, read with
    // U+FFFD, or naming nothing there) is refused with a box that says so.
    juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, ChooserKind, const juce::String& patterns) override;
    juce::File chooseFolder (const juce::String& title, ChooserKind) override;
    juce::File chooseFileToSave (const juce::String& title, ChooserKind, const juce::String& proposedName,
                                 const juce::String& patterns) override;
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override;
    void showAddress (DialogIcon, const juce::String& title, const juce::String& message,
                      const juce::String& address) override;
    void closeAll() override;

private:
    // Runs a box or dialog window modally in the look given; 0 when the
    // program closes it.
    int runModal (juce::Component& window);

    // Where a chooser of the kind opens, and where one was left.
    juce::File startFolder (ChooserKind) const;
    void leftIn (ChooserKind, const juce::File& folder);
    // The files among those chosen that name what is on disk; a box names the others.
    juce::Array<juce::File> keepNamesOnDisk (const juce::String& title, const juce::Array<juce::File>& chosen,
                                             bool toWrite);

    juce::LookAndFeel* look;
    std::map<ChooserKind, juce::File> lastFolders;
    bool closing = false;
    juce::Array<juce::Component::SafePointer<juce::Component>> openBoxes;
};
