#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <mutex>
#include <vector>

// Records every box and answers from a plan; an unplanned question gets the
// cautious answer (Cancel, nothing chosen).
class ScriptedDialogs : public Dialogs
{
public:
    // One entry per box or chooser raised, kept in the order they came. Chooser entries carry an
    // empty message.
    struct Shown
    {
        DialogKind kind;
        DialogIcon icon;
        juce::String title, message;
    };

    // Plans, each used once in the order given.
    void planOkCancel (bool ok);
    void planYesNoCancel (Answer answer);
    void planFiles (juce::Array<juce::File> files);
    void planFolder (juce::File folder);
    void planFileToSave (juce::File file);
    void planName (juce::String name); // an empty name stands for Cancel

    std::vector<Shown> shown() const;
    int countTitled (const juce::String& title) const;
    void clear();

    void showMessage (DialogIcon, const juce::String& title, const juce::String& message) override;
    bool showOkCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    Answer showYesNoCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, ChooserKind, const juce::String& patterns) override;
    juce::File chooseFolder (const juce::String& title, ChooserKind) override;
    juce::File chooseFileToSave (const juce::String& title, ChooserKind, const juce::String& proposedName,
                                 const juce::String& patterns) override;
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override;

private:
    void record (DialogKind, DialogIcon, const juce::String& title, const juce::String& message);

    // Mutable so the const inspectors shown() and countTitled() can lock it too.
    mutable std::mutex mutex;
    // Keeps growing for the life of the object until clear() is called.
    std::vector<Shown> log;
    std::deque<bool> okCancelPlan;
    std::deque<Answer> yesNoCancelPlan;
    std::deque<juce::Array<juce::File>> filesPlan;
    std::deque<juce::File> folderPlan;
    std::deque<juce::File> fileToSavePlan;
    std::deque<juce::String> namePlan;
};
