#pragma once

#include <juce_core/juce_core.h>


// Every question or report to the user goes through here, never straight to a
// JUCE message box: the window program shows real modal boxes, the command-line
// tool prints them, and tests script the answers and record what was shown.
enum class DialogIcon { warning, question, information };

enum class DialogKind { message, okCancel, yesNoCancel, chooseFiles, chooseFolder, chooseFileToSave, askName };

// What a file chooser is for. Within a run, a chooser opens where the last one
// of its kind was left; the first one of a kind opens in chooserStartFolder().
enum class ChooserKind { presetFiles, exportFolder, slotFolder, settingsBackup };

// The user's documents folder where it exists, else the home folder.
juce::File chooserStartFolder();

class Dialogs
{
public:
    enum Answer { cancel = 0, yes = 1, no = 2 }; // the numbering of JUCE's Yes/No/Cancel box

    virtual ~Dialogs() = default;

    virtual void showMessage (DialogIcon icon, const juce::String& title, const juce::String& message) = 0;
    // True for OK.
    virtual bool showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message) = 0;
    virtual Answer showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message) = 0;
    // Empty when the user cancels.
    virtual juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, ChooserKind,
                                                       const juce::String& patterns) = 0;
    virtual juce::File chooseFolder (const juce::String& title, ChooserKind) = 0;
    // A file to write, proposed by the name `proposedName`; the window asks
    // before one that exists is chosen. No file when the user cancels.
    virtual juce::File chooseFileToSave (const juce::String& title, ChooserKind, const juce::String& proposedName,
                                         const juce::String& patterns) = 0;
    // Asks for a name in a text field that starts with `name`, under the
    // prompt `message`. True with the name as typed for OK; false when
    // cancelled in any way, `name` then left as it was.
    virtual bool askForName (const juce::String& title, const juce::String& message, juce::String& name) = 0;
    // A report that carries an address for the user to copy. By default the
    // address is the report's last line; the window program shows it in a
    // field that can be selected and copied.
    virtual void showAddress (DialogIcon icon, const juce::String& title, const juce::String& message,
                              const juce::String& address)
    {
        showMessage (icon, title, message + "\n" + address);
    }

    // The program is closing: the open box gives way as if cancelled, and every
    // later question gets the cautious answer at once, every later report is
    // not shown. A box of a console needs nothing of the kind.
    virtual void closeAll() {}
};

// The dialogs in use. Until a program installs its own (the window program
// its real boxes, the command-line tool its console; the tests their scripted
// ones, tests/ScriptedDialogs.h), every report is written to the standard
// error and every question gets the cautious answer.
Dialogs& dialogs();
void setDialogs (Dialogs* replacement); // null restores that default
