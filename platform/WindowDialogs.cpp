#include "WindowDialogs.h"

#include "platform/StrictText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int copyButtonResult = 2;

juce::MessageBoxIconType iconType (DialogIcon icon)
{
    switch (icon)
    {
        case DialogIcon::warning: return juce::MessageBoxIconType::WarningIcon;
        case DialogIcon::question: return juce::MessageBoxIconType::QuestionIcon;
        case DialogIcon::information: break;
    }
    return juce::MessageBoxIconType::InfoIcon;
}
} // namespace

int WindowDialogs::runBox (DialogIcon icon, const juce::String& title, const juce::String& message,
                           const juce::StringArray& buttons)
{
    if (closing)
        return 0;
    // The box JUCE's own message boxes show on this system, kept at hand so
    // that a close of the program can take it down.
    std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, message, buttons[0], buttons[1], buttons[2], iconType (icon), buttons.size(), nullptr));
    openBoxes.add (box.get());
    const int result = box->runModalLoop();
    openBoxes.removeFirstMatchingValue (box.get());
    return closing ? 0 : result;
}

void WindowDialogs::closeAll()
{
    closing = true;
    for (auto& box : openBoxes)
        if (box != nullptr)
            box->exitModalState (0);
}

void WindowDialogs::showMessage (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    runBox (icon, title, message, { TRANS ("OK") });
}

bool WindowDialogs::showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    return runBox (icon, title, message, { TRANS ("OK"), TRANS ("Cancel") }) == 1;
}

Dialogs::Answer WindowDialogs::showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    return (Answer) runBox (icon, title, message, { TRANS ("Yes"), TRANS ("No"), TRANS ("Cancel") });
}

juce::File WindowDialogs::startFolder (ChooserKind kind) const
{
    const auto last = lastFolders.find (kind);
    if (last != lastFolders.end() && last->second.isDirectory())
        return last->second;
    return chooserStartFolder();
}

void WindowDialogs::leftIn (ChooserKind kind, const juce::File& folder)
{
    lastFolders[kind] = folder;
}

juce::Array<juce::File> WindowDialogs::keepNamesOnDisk (const juce::String& title, const juce::Array<juce::File>& chosen,
                                                        bool toWrite)
{
    // JUCE reads a name that is not UTF-8 text with U+FFFD in place of what
    // fails, so such a path names another file or none: it is never used.
    juce::Array<juce::File> kept;
    juce::StringArray refused;
    for (const auto& file : chosen)
    {
        const auto path = file.getFullPathName();
        const bool onDisk = toWrite ? file.getParentDirectory().isDirectory() : file.exists();
        if (onDisk && ! path.containsChar (replacementCharacter))
            kept.add (file);
        else
            refused.add (path);
    }
    if (refused.size() == 1)
        runBox (DialogIcon::warning, title,
                "The name of \"" + refused[0] + "\" is not UTF-8 text, so it can't be used here. "
                "Rename it in the file manager, then choose it again.", { TRANS ("OK") });
    else if (! refused.isEmpty())
        runBox (DialogIcon::warning, title,
                "These names are not UTF-8 text, so they can't be used here:\n" + refused.joinIntoString ("\n")
                    + "\nRename them in the file manager, then choose them again.", { TRANS ("OK") });
    return kept;
}

juce::Array<juce::File> WindowDialogs::chooseFilesToOpen (const juce::String& title, ChooserKind kind,
                                                          const juce::String& patterns)
{
    juce::FileChooser chooser (title, startFolder (kind), patterns);
    if (closing || ! chooser.browseForMultipleFilesToOpen())
        return {};
    const auto files = keepNamesOnDisk (title, chooser.getResults(), false);
    if (! files.isEmpty())
        leftIn (kind, files.getFirst().getParentDirectory());
    return files;
}

juce::File WindowDialogs::chooseFolder (const juce::String& title, ChooserKind kind)
{
    // Opened inside its start folder, with an empty name field: Open takes that folder.
    juce::FileChooser chooser (title, startFolder (kind));
    if (closing || ! chooser.browseForDirectory())
        return {};
    const auto folders = keepNamesOnDisk (title, { chooser.getResult() }, false);
    if (folders.isEmpty() || ! folders.getFirst().isDirectory())
        return {};
    leftIn (kind, folders.getFirst());
    return folders.getFirst();
}

juce::File WindowDialogs::chooseFileToSave (const juce::String& title, ChooserKind kind,
                                            const juce::String& proposedName, const juce::String& patterns)
{
    juce::FileChooser chooser (title, startFolder (kind).getChildFile (proposedName), patterns);
    if (closing || ! chooser.browseForFileToSave (true))
        return {};
    const auto files = keepNamesOnDisk (title, { chooser.getResult() }, true);
    if (files.isEmpty())
        return {};
    leftIn (kind, files.getFirst().getParentDirectory());
    return files.getFirst();
}

bool WindowDialogs::askForName (const juce::String& title, const juce::String&, juce::String& name)
{
    // A black, fixed-size window holding the text; Escape or the close button
    // end it, and the flow goes on with the text however it was closed.
    juce::TextEditor editor;
    editor.setSize (240, 120);
    editor.setText (name, false);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setNonOwned (&editor);
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.componentToCentreAround = juce::TopLevelWindow::getActiveTopLevelWindow();
    options.runModal();

    name = editor.getText();
    return true;
}

void WindowDialogs::showAddress (DialogIcon icon, const juce::String& title, const juce::String& message,
                                 const juce::String& address)
{
    // The address in a read-only field as wide as the address, selected, so
    // that Ctrl+C copies it; "Copy" puts it on the clipboard and closes the box.
    juce::AlertWindow box (title, message, iconType (icon));
    juce::TextEditor field;
    field.setReadOnly (true);
    field.setCaretVisible (true);
    field.setText (address, false);
    const auto font = field.getFont();
    field.setSize (juce::jlimit (200, 700, font.getStringWidth (address) + 24), (int) font.getHeight() + 10);
    box.addCustomComponent (&field);
    box.addButton ("Copy", copyButtonResult);
    box.addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    // once the box is up
    juce::MessageManager::callAsync ([safeField = juce::Component::SafePointer<juce::TextEditor> (&field)] {
        if (safeField != nullptr)
        {
            safeField->grabKeyboardFocus();
            safeField->selectAll();
        }
    });
    if (box.runModalLoop() == copyButtonResult)
        juce::SystemClipboard::copyTextToClipboard (address);
}
