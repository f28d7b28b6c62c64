/*
 * Drives the X server's pointer and keyboard through the XTest extension and reads window manager
 * properties and screen pixels. Every function shares one Xlib connection, opened on first use by
 * display(). Each function that makes events ends with XFlush, so the requests leave Xlib's output
 * buffer at once instead of whenever it next fills.
 */
#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace x_pointer
{
namespace
{
// The connection is opened lazily by a function-local static, which C++ initialises once even
// across threads. If the lambda throws, no display is stored and the next call tries again.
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
    // Screen -1 makes XTest use the screen the pointer is currently on.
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
    // A wheel notch is a press and release of button 4 (up) or 5 (down).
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
    // Only the root-relative coordinates are handed back; the child window, window-relative
    // position and modifier mask are discarded.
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
    // With an empty event mask, XSendEvent delivers the event to the client that created the
    // window. Passing False to XInternAtom creates the atom if it does not exist yet.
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

void type (const char* text)
{
    auto* d = x_pointer::display();
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    for (auto* c = text; *c != 0; ++c)
    {
        // Printable ASCII characters are their own key symbols.
        const auto symbol = (KeySym) (unsigned char) *c;
        const auto code = XKeysymToKeycode (d, symbol);
        // A character needs Shift when its key's unshifted level differs from it. For example, 'A'
        // maps to the key whose level 0 is 'a', so Shift is held around it, while 'a' and '1' are
        // their own level 0 on a US layout.
        const bool shifted = XkbKeycodeToKeysym (d, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent (d, shift, True, CurrentTime);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent (d, shift, False, CurrentTime);
    }
    XFlush (d);
}
} // namespace x_keyboard

namespace x_window_manager
{
bool frameExtents (unsigned long window, int& left, int& right, int& top, int& bottom)
{
    auto* d = x_pointer::display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // All four values must come back as 32-bit CARDINALs; a missing property or any other shape
    // leaves the outputs untouched and returns false.
    const bool read = XGetWindowProperty (d, (Window) window, XInternAtom (d, "_NET_FRAME_EXTENTS", False), 0, 4,
                                          False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
                          == Success
                      && type == XA_CARDINAL && format == 32 && count == 4;
    if (read)
    {
        // Xlib returns format-32 property data as an array of long, not 32-bit ints, hence the
        // cast to long.
        const auto* values = reinterpret_cast<const long*> (data);
        left = (int) values[0];
        right = (int) values[1];
        top = (int) values[2];
        bottom = (int) values[3];
    }
    // Freed whenever Xlib allocated it, even if the property had the wrong shape.
    if (data != nullptr)
        XFree (data);
    return read;
}

std::vector<unsigned int> screenPixels (int x, int y, int width, int height)
{
    auto* d = x_pointer::display();
    std::vector<unsigned int> pixels;
    auto* image = XGetImage (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    // If the area cannot be read, for instance because it lies partly off the root window, the
    // result is an empty vector.
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) (width * height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back ((unsigned int) XGetPixel (image, column, row) & 0xffffffu);
    XDestroyImage (image);
    return pixels;
}
} // namespace x_window_manager
