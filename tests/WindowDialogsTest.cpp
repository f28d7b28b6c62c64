#include "platform/WindowDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The window program's name dialog, driven on the message thread while it is
// up: it is black, holds the name, and hands back the text however it closes.
TEST (WindowDialogs, TheNameWindowGoesOnWithItsTextHoweverItCloses)
{
    juce::Component* seenWindow = nullptr;
    juce::Colour background;
    bool resizable = true;

    juce::Timer::callAfterDelay (200, [&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
            if (window == nullptr || window->getName() != "Rename preset :")
                continue;
            seenWindow = window;
            background = window->getBackgroundColour();
            resizable = window->isResizable();
            if (auto* editor = dynamic_cast<juce::TextEditor*> (window->getContentComponent()))
                editor->setText ("Warm Pad", false);
            // Escape closes it, as if the user had cancelled.
            static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
    });

    WindowDialogs windowDialogs;
    juce::String name = "Bass.preset";
    EXPECT_TRUE (windowDialogs.askForName ("Rename preset :", {}, name));
    ASSERT_NE (seenWindow, nullptr) << "the name window was shown";
    EXPECT_EQ (background, juce::Colours::black);
    EXPECT_FALSE (resizable);
    EXPECT_EQ (name, "Warm Pad");
}

// The box that gives an address: the address in a read-only field, selected
// so that Ctrl+C copies it, and a "Copy" button that puts it on the clipboard.
TEST (WindowDialogs, TheAddressBoxHoldsTheAddressSelectedAndCopiesIt)
{
    const juce::String address = "https://quarzwell.example.org/connection";
    juce::SystemClipboard::copyTextToClipboard ("something else");

    struct Looker : public juce::Timer
    {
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
                if (box->getName() != "Web page" || field == nullptr || field->getHighlightedText().isEmpty())
                    continue;
                fieldFits = box->getLocalBounds().contains (field->getBounds())
                            && field->getFont().getStringWidth (field->getText()) < field->getWidth();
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
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (looker.snapshot, out));
}
