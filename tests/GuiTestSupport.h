#pragma once

// Helpers of the GUI suites: the real mouse (the X pointer is moved and the
// events go through the window's peer, so hit-testing, Button's own mouse
// handling and its listeners all run as they do for a user), action-message
// logs, pixel comparisons and screenshots under the build folder.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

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

// The mouse. Button::mouseUp asks whether the pointer is still over the button
// (the live X pointer position), so the pointer is moved as well as the events sent.
class Mouse
{
public:
    static void moveTo (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        // our window above any other one, and the X server's answer handled
        onWindow.getTopLevelComponent()->toFront (false);
        pump (10);
        send (onWindow, screenPosition, juce::ModifierKeys());
    }

    static void press (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        send (onWindow, screenPosition, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    // a move with the button held down
    static void dragTo (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        send (onWindow, screenPosition, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    static void release (juce::Component& onWindow, juce::Point<int> screenPosition)
    {
        send (onWindow, screenPosition, juce::ModifierKeys());
    }

    // A whole click at a point given in the coordinates of `component`.
    static void clickAt (juce::Component& component, juce::Point<int> localPoint)
    {
        auto screen = component.localPointToGlobal (localPoint);
        moveTo (component, screen);
        press (component, screen);
        release (component, screen);
        pump();
    }

    static void click (juce::Component& component)
    {
        clickAt (component, component.getLocalBounds().getCentre());
    }

    // Moves the pointer off the window (nothing hovered any more).
    static void leave (juce::Component& onWindow)
    {
        auto* top = onWindow.getTopLevelComponent();
        moveTo (onWindow, top->getScreenBounds().getBottomRight() + juce::Point<int> (30, 30));
        pump();
    }

private:
    static void send (juce::Component& onWindow, juce::Point<int> screenPosition, juce::ModifierKeys mods)
    {
        auto* peer = onWindow.getPeer();
        ASSERT_NE (peer, nullptr) << "the component is not on the desktop";
        // Moving the X pointer makes the X server report a motion without
        // buttons: let it arrive now, before the event that we send.
        if (juce::Desktop::getMousePosition() != screenPosition)
        {
            juce::Desktop::setMousePosition (screenPosition);
            // Wait until JUCE has heard of the motion (a late report without
            // buttons, after a press we send, would read as a release); the
            // bound covers a move that no window of ours reports.
            const auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto end = juce::Time::getMillisecondCounter() + 1000;
            do
                pump (5);
            while (source.getScreenPosition().roundToInt() != screenPosition
                   && juce::Time::getMillisecondCounter() < end);
        }
        static juce::int64 time = juce::Time::currentTimeMillis();
        time += 400; // far apart: no double clicks
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPosition.toFloat()), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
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
} // namespace gui_testing
