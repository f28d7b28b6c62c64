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
