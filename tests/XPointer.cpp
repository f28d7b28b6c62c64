#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace x_pointer
{
namespace
{
Display* display()
{
    // One connection for the whole test process, open until it ends.
    static Display* const connection = [] {
        auto* d = XOpenDisplay (nullptr);
        int eventBase, errorBase, major, minor;
        if (d == nullptr || ! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
            throw std::runtime_error ("the X display has no XTest extension for driving its pointer");
        return d;
    }();
    return connection;
}
} // namespace

void moveTo (int screenX, int screenY)
{
    XTestFakeMotionEvent (display(), -1, screenX, screenY, CurrentTime);
    XFlush (display());
}

void setLeftButton (bool down)
{
    XTestFakeButtonEvent (display(), 1, down ? True : False, CurrentTime);
    XFlush (display());
}

void setRightButton (bool down)
{
    XTestFakeButtonEvent (display(), 3, down ? True : False, CurrentTime);
    XFlush (display());
}

void turnWheel (bool up)
{
    const unsigned int button = up ? 4 : 5;
    XTestFakeButtonEvent (display(), button, True, CurrentTime);
    XTestFakeButtonEvent (display(), button, False, CurrentTime);
    XFlush (display());
}

void position (int& screenX, int& screenY)
{
    Window root, child;
    int windowX, windowY;
    unsigned int mask;
    XQueryPointer (display(), DefaultRootWindow (display()), &root, &child, &screenX, &screenY, &windowX, &windowY,
                   &mask);
}

void nudge (unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display(), "QUARZWELL_TEST_NUDGE", False);
    event.xclient.format = 32;
    XSendEvent (display(), window, False, NoEventMask, &event);
    XFlush (display());
}
} // namespace x_pointer

namespace x_keyboard
{
void tap (unsigned long keySym)
{
    const auto code = XKeysymToKeycode (x_pointer::display(), (KeySym) keySym);
    XTestFakeKeyEvent (x_pointer::display(), code, True, CurrentTime);
    XTestFakeKeyEvent (x_pointer::display(), code, False, CurrentTime);
    XFlush (x_pointer::display());
}

void press (unsigned long keySym, bool down)
{
    XTestFakeKeyEvent (x_pointer::display(), XKeysymToKeycode (x_pointer::display(), (KeySym) keySym), down ? True : False,
                       CurrentTime);
    XFlush (x_pointer::display());
}
} // namespace x_keyboard
