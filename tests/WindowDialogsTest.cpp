/*
 * Drives the two window dialogs on the desktop and checks what a user would see. Because each
 * dialog blocks the test until it closes, the inspecting is done from inside the UI loop. For the
 * name dialog, a WhenThen callback checks and clicks the dialog. For the address box, a polling
 * juce::Timer does the same. Both record what they saw into variables that the test asserts on
 * after the dialog call returns. Each test also saves a picture of its dialog as a PNG in the test
 * output folder.
 */
#include "GuiTestSupport.h"

#include "app/PanelLook.h"
#include "platform/DialogParts.h"
#include "platform/WindowDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using gui_testing::Mouse;

namespace
{
// Returns the first showing DialogWindow whose name equals the title, or nullptr. Windows that are
// hidden or are not dialogs are skipped, so a closed dialog no longer matches.
juce::DialogWindow* dialogTitled (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
            window != nullptr && window->getName() == title && window->isShowing())
            return window;
    return nullptr;
}
} // namespace

// The name dialog of copy and rename, in the program's look: a prompt, the
// name selected in its field, OK and Cancel, all inside the window; a click on
// Cancel hands back nothing, one on OK the name. (The keys are tested under a
// window manager, in the keyboard suite.)
TEST (WindowDialogs, TheNameDialogShowsTheNameWithOkAndCancel)
{
    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok ? "OK" : "Cancel");
        NameForm* seen = nullptr;
        bool resizable = true, nativeTitleBar = false;
        juce::Colour background;
        // The second lambda inspects the dialog and closes it, so askForName can return. The
        // results are copied to outer variables because the assertions on them run after the call.
        gui_testing::WhenThen clickWhenUp ([] { return dialogTitled ("Rename preset :") != nullptr; }, [&] {
            auto* window = dialogTitled ("Rename preset :");
            seen = dynamic_cast<NameForm*> (window->getContentComponent());
            resizable = window->isResizable();
            nativeTitleBar = window->isUsingNativeTitleBar();
            background = window->getBackgroundColour();
            // A content that is not a NameForm still closes the dialog, so the test cannot hang;
            // the later ASSERT_NE then reports it.
            if (seen == nullptr)
                return window->exitModalState (0);
            gui_testing::pump (60);
            EXPECT_EQ (seen->getPrompt().getText(), "Name:");
            EXPECT_EQ (seen->getField().getText(), "Bass");
            EXPECT_EQ (seen->getField().getHighlightedText(), "Bass");
            EXPECT_TRUE (seen->getOkButton().isEnabled());
            // Every part must be visible and lie wholly within the form's bounds, so nothing is
            // clipped by the window.
            for (juce::Component* part : std::initializer_list<juce::Component*> {
                     &seen->getPrompt(), &seen->getField(), &seen->getOkButton(), &seen->getCancelButton() })
                EXPECT_TRUE (part->isVisible() && seen->getLocalBounds().contains (part->getBounds()))
                    << part->getBounds().toString();
            EXPECT_FALSE (seen->getOkButton().getBounds().intersects (seen->getCancelButton().getBounds()));
            if (! ok)
                gui_testing::saveImage (gui_testing::render (*window),
                                        gui_testing::outputFolder().getChildFile ("name-dialog.png"));
            // Cancel is clicked on the first pass and OK on the second, matching the expected
            // result of askForName.
            Mouse::click (ok ? (juce::Component&) seen->getOkButton() : seen->getCancelButton());
        });

        WindowDialogs windowDialogs (&panel_look::get());
        juce::String name = "Bass";
        // Returns true for OK and false for Cancel.
        EXPECT_EQ (windowDialogs.askForName ("Rename preset :", {}, name), ok);
        ASSERT_NE (seen, nullptr) << "the name dialog was not seen";
        EXPECT_TRUE (clickWhenUp.done);
        // The name stays "Bass" in both cases: Cancel leaves it alone, and OK hands back the
        // field's text, which was never edited.
        EXPECT_EQ (name, "Bass");
        EXPECT_FALSE (resizable);
        EXPECT_TRUE (nativeTitleBar) << "the desktop's frame, with its close button";
        EXPECT_EQ (background, panel_look::get().findColour (juce::AlertWindow::backgroundColourId));
    }
}

// The box that gives an address: the address in a read-only field, selected
// so that Ctrl+C copies it, and a "Copy" button that puts it on the clipboard.
TEST (WindowDialogs, TheAddressBoxHoldsTheAddressSelectedAndCopiesIt)
{
    const juce::String address = "https://quarzwell.example.org/connection";
    // Fills the clipboard with other text first, so the final clipboard check proves that the Copy
    // button wrote the address.
    juce::SystemClipboard::copyTextToClipboard ("something else");

    struct Looker : public juce::Timer
    {
        // Polls every 50 ms for the "Web page" AlertWindow once its TextEditor has a selection. It
        // records the field's text, selection, read-only state and fit, plus a snapshot, then
        // clicks "Copy". After 10 s it instead closes any AlertWindow it finds.
        void timerCallback() override
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            {
                auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                if (box == nullptr)
                    continue;
                if (juce::Time::getMillisecondCounter() > giveUpAt)
                {
                    box->exitModalState (0); // never hang the suite
                    continue;
                }
                juce::TextEditor* field = nullptr;
                for (auto* child : box->getChildren())
                    if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                        field = editor;
                // Waits for the box to select its field, since the selection is part of what is
                // tested.
                if (box->getName() != "Web page" || field == nullptr || field->getHighlightedText().isEmpty())
                    continue;
                // The field fits when it lies inside the box and the whole text is narrower than
                // the field. For example, text 300 px wide in a field 280 px wide fails.
                fieldFits = box->getLocalBounds().contains (field->getBounds())
                            && field->getFont().getStringWidth (field->getText()) < field->getWidth();
                // Stopped before the click, so the values are captured only once.
                stopTimer();
                text = field->getText();
                selected = field->getHighlightedText();
                readOnly = field->isReadOnly();
                snapshot = box->createComponentSnapshot (box->getLocalBounds());
                for (auto* child : box->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Copy")
                        button->triggerClick();
            }
        }
        juce::uint32 giveUpAt = juce::Time::getMillisecondCounter() + 10000;
        juce::String text, selected;
        bool readOnly = false, fieldFits = false;
        juce::Image snapshot;
    } looker;
    looker.startTimer (50);

    WindowDialogs windowDialogs;
    windowDialogs.showAddress (DialogIcon::warning, "Web page", "No web browser could be started.", address);
    // Stopped once showAddress has returned, so no callback runs after the box is gone.
    looker.stopTimer();

    ASSERT_TRUE (looker.snapshot.isValid()) << "the box was not seen with its field selected";
    EXPECT_EQ (looker.text, address);
    EXPECT_EQ (looker.selected, address);
    EXPECT_TRUE (looker.readOnly);
    EXPECT_TRUE (looker.fieldFits) << "the whole address shows";
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), address);

    const auto folder = juce::File (QUARZWELL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("address-box.png");
    // Deleted first because juce::FileOutputStream appends to an existing file, which would leave
    // old bytes in the PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (looker.snapshot, out));
}
