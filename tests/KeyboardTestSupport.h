#pragma once

// Helpers of the keyboard suites. They run on an X display of their own where
// a window manager runs (tests/with-window-manager.sh), so that a new window
// gets the keyboard focus as on a desktop; keys are the X server's own
// (XTest), and a window is closed as a user closes it, through the manager.

#include "GuiTestSupport.h"

#include <X11/keysym.h>

#include <functional>

namespace keyboard_testing
{
using gui_testing::pump;

// The showing top-level window of that title, if one is up.
inline juce::TopLevelWindow* windowTitled (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isShowing())
            return window;
    return nullptr;
}

// The window has the keyboard focus: the manager gave it the X focus, and a
// component inside it has JUCE's.
inline bool hasKeyboardFocus (juce::TopLevelWindow& window)
{
    return window.isActiveWindow() && window.hasKeyboardFocus (true);
}

// Closes a window as its user would through the window manager: a click on
// the close button of its frame, or Alt+F4 for a window without a frame.
inline void closeThroughWindowManager (juce::TopLevelWindow& window)
{
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    int left = 0, right = 0, top = 0, bottom = 0;
    if (x_window_manager::frameExtents (handle, left, right, top, bottom) && top > 0)
    {
        // The close button is the last one on the right of the title bar, a
        // square as high as the bar's inside.
        const auto area = window.getScreenBounds();
        x_pointer::moveTo (area.getRight() + right - top / 2, area.getY() - top / 2);
        x_pointer::setLeftButton (true);
        x_pointer::setLeftButton (false);
        return;
    }
    x_keyboard::press (XK_Alt_L, true);
    x_keyboard::tap (XK_F4);
    x_keyboard::press (XK_Alt_L, false);
}

// A picture of a window in its frame from the window manager, saved under
// test-output/: the frame as the screen shows it, the window's inside as JUCE
// draws it (the screen may not have its latest drawing yet).
inline void saveFramedPicture (juce::TopLevelWindow& window, const juce::String& name)
{
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    int left = 0, right = 0, top = 0, bottom = 0;
    x_window_manager::frameExtents (handle, left, right, top, bottom);
    const int margin = 12;
    // Within the screen: the X server reads nothing of an area that leaves it.
    const auto area = window.getScreenBounds().withTrimmedLeft (-left).withTrimmedRight (-right)
                          .withTrimmedTop (-top).withTrimmedBottom (-bottom).expanded (margin)
                          .getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    const auto pixels = x_window_manager::screenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    ASSERT_EQ (pixels.size(), (size_t) (area.getWidth() * area.getHeight())) << "the screen could not be read at " << area.toString();
    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * area.getWidth() + x)])));
    juce::Graphics (picture).drawImageAt (gui_testing::render (window), window.getScreenX() - area.getX(), window.getScreenY() - area.getY());
    gui_testing::saveImage (picture, gui_testing::outputFolder().getChildFile (name + ".png"));
}

// Taps keys one after another, each heard by the component that has the
// keyboard focus before the next goes.
inline void tapAll (const std::vector<unsigned long>& keys)
{
    for (auto key : keys)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
        {
            ADD_FAILURE() << "no component has the keyboard focus";
            return;
        }
        gui_testing::Keyboard::tap (*focused, key);
    }
}

// Set up before a modal dialog runs: once the window titled `title` is up
// with the keyboard focus, `act` runs once on it (keys, a close). The dialog
// must then end by itself; one still up after the bound (a key that did
// nothing), or never seen with the focus, is taken down so that the suite
// goes on, and closedByIt() is false. Given one `after`, it waits for that
// one's window to be gone first (for boxes of the same title in a row).
class OnDialog : private juce::Timer
{
public:
    OnDialog (juce::String dialogTitle, std::function<void (juce::TopLevelWindow&)> action,
              const OnDialog* after = nullptr, int boundMilliseconds = 10000)
        : title (std::move (dialogTitle)), act (std::move (action)), previous (after), bound ((juce::uint32) boundMilliseconds)
    {
        startTimer (10);
    }
    ~OnDialog() override { stopTimer(); }

    bool closedByIt() const { return acted && ! stuck && ! neverFocused; }
    // Its window is gone, or it has given up on it.
    bool finished() const { return (acted && (actedOn == nullptr || ! actedOn->isShowing())) || stuck || neverFocused; }

    // Why closedByIt() is false, for the failure message.
    juce::String problem() const
    {
        if (neverFocused)
            return "\"" + title + "\" was never up with the keyboard focus";
        if (stuck)
            return "\"" + title + "\" was still up " + juce::String ((int) bound) + " ms after the keys";
        return acted ? juce::String() : "\"" + title + "\" was never seen";
    }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (! acted)
        {
            if (previous != nullptr && ! previous->finished())
            {
                startedAt = now;
                return;
            }
            auto* window = windowTitled (title);
            if (window != nullptr && hasKeyboardFocus (*window))
            {
                acted = true;
                actedOn = window;
                actedAt = now;
                act (*window);
            }
            else if (now - startedAt > bound)
                giveUp (neverFocused);
            else if (window != nullptr)
                nudge (*window);
            return;
        }
        if (actedOn == nullptr || ! actedOn->isShowing())
            stopTimer();
        else if (now - actedAt > bound)
            giveUp (stuck);
        else
            nudge (*actedOn); // what the window manager sent it may wait in Xlib's queue

    }

    static void nudge (juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            x_pointer::nudge ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    }

    void giveUp (bool& flag)
    {
        flag = true;
        stopTimer();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    juce::String title;
    std::function<void (juce::TopLevelWindow&)> act;
    const OnDialog* previous;
    juce::uint32 bound, startedAt = juce::Time::getMillisecondCounter(), actedAt = 0;
    juce::Component::SafePointer<juce::Component> actedOn;
    bool acted = false, stuck = false, neverFocused = false;
};
} // namespace keyboard_testing
