#pragma once

// Helpers of the GUI suites: the real mouse (the X pointer, driven through
// the XTest extension), action-message logs, pixel comparisons and
// screenshots under the build folder.

#include "XPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace gui_testing
{
inline void pump (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Records every action message that reaches it (delivered asynchronously).
struct MessageLog : public juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// A component put on the desktop as a window of its own, at a fixed place.
// Test windows go to the top left corner, away from the centred windows of
// other suites that may run at the same time on the same display.
struct DesktopHost
{
    explicit DesktopHost (juce::Component& c, juce::Point<int> topLeft = { 0, 0 }) : component (c)
    {
        component.setTopLeftPosition (topLeft);
        component.addToDesktop (0);
        component.setVisible (true);
        pump (60);
    }
    ~DesktopHost()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
    }
    juce::Component& component;
};

// The mouse: the X server's own pointer, driven through XTest. Its motion,
// presses and releases reach the window in the server's order, as a user's
// do, so hit-testing, Button's own mouse handling and its listeners all run
// as they do for a user. Each step waits until the window has handled it.
class Mouse
{
public:
    // True once the window has heard the pointer there (or was not to hear it).
    static bool moveTo (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        // our window above any other one, and the X server's answer handled
        onWindow.getTopLevelComponent()->toFront (false);
        pump (10);
        return movePointer (onWindow, screenPosition);
    }

    static void press (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        moveTo (onWindow, screenPosition);
        setButton (onWindow, true);
    }

    // a move with the button held down
    static void dragTo (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        movePointer (onWindow, screenPosition);
    }

    static void release (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        movePointer (onWindow, screenPosition);
        setButton (onWindow, false);
    }

    // A whole click at a point given in the coordinates of `component`.
    // The window's place as the program knows it can lag behind where a window
    // manager has just put it, under load: a pointer the window did not hear is
    // placed again, from the place known then, a few times.
    static void clickAt (juce::Component& component, juce::Point<int> localPoint)
    {
        auto screen = component.localPointToGlobal (localPoint);
        for (int attempt = 1; ! moveTo (component, screen) && attempt < 4; ++attempt)
        {
            x_pointer::moveTo (screen.x + 1, screen.y + 1);
            screen = component.localPointToGlobal (localPoint);
        }
        setButton (component, true);
        release (component, screen);
        pump();
    }

    static void click (juce::Component& component)
    {
        clickAt (component, component.getLocalBounds().getCentre());
    }

    // A click of the right (menu) button at the centre of `component`.
    static void rightClick (juce::Component& component)
    {
        moveTo (component, component.getScreenBounds().getCentre());
        x_pointer::setRightButton (true);
        EXPECT_TRUE (pumpUntil (component, [] { return source().getCurrentModifiers().isRightButtonDown(); }, 5000))
            << "the window did not hear the right button go down";
        x_pointer::setRightButton (false);
        EXPECT_TRUE (pumpUntil (component, [] { return ! source().getCurrentModifiers().isRightButtonDown(); }, 5000))
            << "the window did not hear the right button go up";
        pump();
    }

    // One notch of the wheel with the pointer over the centre of `component`,
    // which has heard it when this returns.
    static void turnWheel (juce::Component& component, bool up)
    {
        moveTo (component, component.getScreenBounds().getCentre());
        struct WheelHeard : public juce::MouseListener
        {
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++notches; }
            int notches = 0;
        } heard;
        component.addMouseListener (&heard, false);
        x_pointer::turnWheel (up);
        EXPECT_TRUE (pumpUntil (component, [&] { return heard.notches > 0; }, 5000)) << "the wheel was not heard";
        component.removeMouseListener (&heard);
        pump();
    }

    // Moves the pointer off the window (nothing hovered any more).
    static void leave (juce::Component& onWindow)
    {
        auto* top = onWindow.getTopLevelComponent();
        moveTo (onWindow, top->getScreenBounds().getBottomRight() + juce::Point<int> (30, 30));
        pump();
    }

    // Runs the message loop until `done` holds, nudging the window so that X
    // events already read by Xlib are handled; false after the bound.
    template <typename Condition>
    static bool pumpUntil (juce::Component& onWindow, Condition done, int boundMilliseconds)
    {
        auto* peer = onWindow.getTopLevelComponent()->getPeer();
        if (peer == nullptr)
        {
            ADD_FAILURE() << "the component is not on the desktop";
            return false;
        }
        const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMilliseconds;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            x_pointer::nudge (window);
            pump (5);
        }
        return true;
    }

private:
    static juce::MouseInputSource source() { return juce::Desktop::getInstance().getMainMouseSource(); }

    static bool buttonIsDown() { return source().getCurrentModifiers().isLeftButtonDown(); }

    static juce::Point<int> pointer()
    {
        int x = 0, y = 0;
        x_pointer::position (x, y);
        return { x, y };
    }

    // Where the window's last mouse event happened: the pointer as the window
    // has handled it (JUCE's own getters read the live X pointer instead).
    struct HandledPointer : public juce::MouseListener
    {
        explicit HandledPointer (juce::Component& topLevel) : window (topLevel) { window.addMouseListener (this, true); }
        ~HandledPointer() override { window.removeMouseListener (this); }

        void mouseEnter (const juce::MouseEvent& e) override { place = e.getScreenPosition(); }
        void mouseExit (const juce::MouseEvent& e) override { place = e.getScreenPosition(); }
        void mouseMove (const juce::MouseEvent& e) override { place = e.getScreenPosition(); }
        void mouseDrag (const juce::MouseEvent& e) override { place = e.getScreenPosition(); }

        juce::Component& window;
        juce::Point<int> place { -1, -1 };
    };

    static bool movePointer (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        const auto from = pointer();
        if (from == screenPosition)
            return true;
        auto& top = *onWindow.getTopLevelComponent();
        const auto area = top.getScreenBounds();
        // A move between two places outside the window reaches it only as a drag.
        const bool windowHearsIt = area.contains (from) || area.contains (screenPosition) || buttonIsDown();
        HandledPointer handled (top);
        x_pointer::moveTo (screenPosition.x, screenPosition.y);
        return ! windowHearsIt || pumpUntil (top, [&] { return handled.place == screenPosition; }, 5000);
    }

    static void setButton (juce::Component& onWindow, bool down)
    {
        x_pointer::setLeftButton (down);
        EXPECT_TRUE (pumpUntil (onWindow, [&] { return buttonIsDown() == down; }, 5000))
            << "the window did not hear the button go " << (down ? "down" : "up");
    }
};

// The keyboard: the X server's own, driven through XTest. A key goes to the
// window with the input focus and there to the focused component.
struct Keyboard
{
    // Taps a key and waits until `focused`, which has the keyboard focus, has
    // handled it.
    static void tap (juce::Component& focused, unsigned long keySym)
    {
        struct KeyHeard : public juce::KeyListener
        {
            bool keyPressed (const juce::KeyPress&, juce::Component*) override
            {
                ++keys;
                return false; // the component itself handles it next
            }
            int keys = 0;
        } heard;
        focused.addKeyListener (&heard);
        x_keyboard::tap (keySym);
        EXPECT_TRUE (Mouse::pumpUntil (focused, [&] { return heard.keys > 0; }, 5000)) << "the key was not heard";
        focused.removeKeyListener (&heard);
        pump();
    }
};

// The largest difference of any channel of any pixel (premultiplied ARGB).
inline int maxPixelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 256;
    auto ca = a.convertedToFormat (juce::Image::ARGB);
    auto cb = b.convertedToFormat (juce::Image::ARGB);
    juce::Image::BitmapData da (ca, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData db (cb, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < ca.getHeight(); ++y)
        for (int x = 0; x < ca.getWidth(); ++x)
        {
            auto pa = da.getPixelColour (x, y).getPixelARGB();
            auto pb = db.getPixelColour (x, y).getPixelARGB();
            worst = juce::jmax (worst, std::abs ((int) pa.getAlpha() - (int) pb.getAlpha()),
                                std::abs ((int) pa.getRed() - (int) pb.getRed()));
            worst = juce::jmax (worst, std::abs ((int) pa.getGreen() - (int) pb.getGreen()),
                                std::abs ((int) pa.getBlue() - (int) pb.getBlue()));
        }
    return worst;
}

// What a component shows with its children, on a transparent ground.
inline juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// What a component's own paint() draws, without its children.
inline juce::Image paintOnly (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

// What ImageButton draws for one image with one overlay colour at opacity 1
// (scaled to fit the button, proportions kept, centred), for comparisons.
inline juce::Image expectedLook (juce::ImageButton& button, const juce::Image& image, juce::Colour overlay)
{
    juce::Image expected (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (expected);
    int w = button.getWidth(), h = button.getHeight();
    const float imRatio = (float) image.getHeight() / (float) image.getWidth();
    const float destRatio = (float) h / (float) w;
    int newW = imRatio > destRatio ? juce::roundToInt ((float) h / imRatio) : w;
    int newH = imRatio > destRatio ? h : juce::roundToInt ((float) w * imRatio);
    auto copy = image;
    button.getLookAndFeel().drawImageButton (g, &copy, (w - newW) / 2, (h - newH) / 2, newW, newH, overlay, 1.0f, button);
    return expected;
}

inline juce::File outputFolder (const juce::String& sub = {})
{
    auto folder = juce::File (QUARZWELL_TEST_OUTPUT_DIR);
    if (sub.isNotEmpty())
        folder = folder.getChildFile (sub);
    folder.createDirectory();
    return folder;
}

inline juce::File saveImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    return file;
}

// Several pictures side by side on a dark ground, for looking at them at once.
inline juce::Image sideBySide (const juce::Array<juce::Image>& images, int gap = 6)
{
    int width = gap, height = 0;
    for (auto& i : images)
    {
        width += i.getWidth() + gap;
        height = juce::jmax (height, i.getHeight());
    }
    juce::Image sheet (juce::Image::RGB, juce::jmax (1, width), height + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF101012));
    int x = gap;
    for (auto& i : images)
    {
        g.drawImageAt (i, x, gap);
        x += i.getWidth() + gap;
    }
    return sheet;
}

// Runs an action once, from inside the message loop, as soon as a condition holds.
struct WhenThen : public juce::Timer
{
    WhenThen (std::function<bool()> condition, std::function<void()> what)
        : when (std::move (condition)), action (std::move (what))
    {
        startTimer (2);
    }
    ~WhenThen() override { stopTimer(); }

    void timerCallback() override
    {
        if (! when())
            return;
        stopTimer();
        action();
        done = true;
    }

    std::function<bool()> when;
    std::function<void()> action;
    bool done = false;
};
// The windows on the desktop now.
inline juce::Array<juce::Component*> desktopWindows()
{
    juce::Array<juce::Component*> windows;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows.add (juce::Desktop::getInstance().getComponent (i));
    return windows;
}

// A window that came up since `before` and takes clicks (a menu, a box): on
// Windows JUCE puts drop shadows around a menu, windows of their own that take none.
inline juce::Component* windowOpenedSince (const juce::Array<juce::Component*>& before)
{
    for (auto* window : desktopWindows())
    {
        bool takesClicks = false, childrenTakeClicks = false;
        window->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        if (! before.contains (window) && window->isShowing() && (takesClicks || childrenTakeClicks))
            return window;
    }
    return nullptr;
}
} // namespace gui_testing
