#include "WindowDialogs.h"

#include "DialogParts.h"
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

int WindowDialogs::runModal (juce::Component& window)
{
    if (closing)
        return 0;
    window.setLookAndFeel (look);
    // kept at hand, so that a close of the program can take it down
    openBoxes.add (&window);
    const int result = window.runModalLoop();
    openBoxes.removeFirstMatchingValue (&window);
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
    AnswerBox box (iconType (icon), title, message, { { TRANS ("OK"), 0 } }, 0);
    runModal (box);
}

bool WindowDialogs::showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    AnswerBox box (iconType (icon), title, message, { { TRANS ("OK"), 1 }, { TRANS ("Cancel"), 0 } }, 1);
    return runModal (box) == 1;
}

Dialogs::Answer WindowDialogs::showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    AnswerBox box (iconType (icon), title, message,
                   { { TRANS ("Yes"), yes }, { TRANS ("No"), no }, { TRANS ("Cancel"), cancel } }, yes);
    return (Answer) runModal (box);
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
        showMessage (DialogIcon::warning, title,
                     "The name of \"" + refused[0] + "\" is not UTF-8 text, so it can't be used here. "
                     "Rename it in the file manager, then choose it again.");
    else if (! refused.isEmpty())
        showMessage (DialogIcon::warning, title,
                     "These names are not UTF-8 text, so they can't be used here:\n" + refused.joinIntoString ("\n")
                         + "\nRename them in the file manager, then choose them again.");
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

bool WindowDialogs::askForName (const juce::String& title, const juce::String& message, juce::String& name)
{
    NameForm form (message.isNotEmpty() ? message : juce::String ("Name:"), name);
    const auto formSize = form.getBounds();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setNonOwned (&form);
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.componentToCentreAround = juce::TopLevelWindow::getActiveTopLevelWindow();
    std::unique_ptr<juce::DialogWindow> window (options.create());
    // Sized again once the desktop's title bar has replaced JUCE's own, which
    // would otherwise leave its height as a gap in the form.
    window->setContentComponentSize (formSize.getWidth(), formSize.getHeight());
    window->centreAroundComponent (options.componentToCentreAround, window->getWidth(), window->getHeight());
    // The window hands the keyboard focus on to the field.
    window->setWantsKeyboardFocus (false);
    window->setBackgroundColour ((look != nullptr ? *look : juce::LookAndFeel::getDefaultLookAndFeel())
                                     .findColour (juce::AlertWindow::backgroundColourId));

    // OK ends it with 1; Cancel, Escape and the close button with 0.
    if (runModal (*window) != NameForm::accepted)
        return false;
    name = form.getTypedName();
    return true;
}

void WindowDialogs::showAddress (DialogIcon icon, const juce::String& title, const juce::String& message,
                                 const juce::String& address)
{
    // The address in a read-only field as wide as the address, selected and
    // with the focus, so that Ctrl+C copies it; "Copy" puts it on the
    // clipboard and closes the box; Return there is OK.
    juce::TextEditor field; // outlives the box that shows it
    AnswerBox box (iconType (icon), title, message, { { "Copy", copyButtonResult }, { TRANS ("OK"), 0 } }, 0);
    field.setReadOnly (true);
    field.setCaretVisible (true);
    field.setText (address, false);
    field.selectAll();
    field.setExplicitFocusOrder (1);
    const auto font = field.getFont();
    field.setSize (juce::jlimit (200, 700, font.getStringWidth (address) + 24), (int) font.getHeight() + 10);
    box.addCustomComponent (&field);
    if (runModal (box) == copyButtonResult)
        juce::SystemClipboard::copyTextToClipboard (address);
}
