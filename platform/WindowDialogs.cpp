#include "WindowDialogs.h"

#include "DialogParts.h"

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

juce::Array<juce::File> WindowDialogs::chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder,
                                                          const juce::String& patterns)
{
    juce::FileChooser chooser (title, initialFolder, patterns);
    if (chooser.browseForMultipleFilesToOpen())
        return chooser.getResults();
    return {};
}

juce::File WindowDialogs::chooseFolder (const juce::String& title, const juce::File& initialFolder)
{
    juce::FileChooser chooser (title, initialFolder);
    if (chooser.browseForDirectory())
        return chooser.getResult();
    return {};
}

juce::File WindowDialogs::chooseFileToSave (const juce::String& title, const juce::File& proposal,
                                            const juce::String& patterns)
{
    juce::FileChooser chooser (title, proposal, patterns);
    if (chooser.browseForFileToSave (true))
        return chooser.getResult();
    return {};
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
