// The pointer and keyboard of the tests, on Windows: the system's own input
// queue through SendInput, as a user's mouse and keyboard feed it. Under Wine
// the events go to the X server's windows as real X input.

#include "../XPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <X11/keysym.h> // the key numbers the tests name keys by (a copy of the header: macros only)

#include <stdexcept>

namespace x_pointer
{
namespace
{
void send (INPUT input)
{
    if (SendInput (1, &input, sizeof (INPUT)) != 1)
        throw std::runtime_error ("SendInput did not take the event");
}

// Windows sends the wheel and the keys to the active window, where a user's
// click would have put it: the tests click through the pointer, but a window
// of theirs may come up without a click, so it is made active first.
void activate (HWND window)
{
    if (window == nullptr)
        return;
    SetForegroundWindow (window);
    SetFocus (window);
}

INPUT mouse (DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    return input;
}
} // namespace

void moveTo (int screenX, int screenY)
{
    // Absolute positions are given in 1/65536 of the primary screen, and the
    // system takes the pixel below (dx * width / 65536, rounded down): the
    // smallest dx that lands on the pixel, so it is never the one before.
    const int width = GetSystemMetrics (SM_CXSCREEN), height = GetSystemMetrics (SM_CYSCREEN);
    const auto scaled = [] (int v, int size) { return (LONG) (((LONGLONG) v * 65536 + size - 1) / size); };
    send (mouse (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, scaled (screenX, width), scaled (screenY, height)));
}

void setLeftButton (bool down) { send (mouse (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)); }

void setRightButton (bool down) { send (mouse (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)); }

void turnWheel (bool up)
{
    POINT p {};
    GetCursorPos (&p);
    activate (GetAncestor (WindowFromPoint (p), GA_ROOT));
    send (mouse (MOUSEEVENTF_WHEEL, 0, 0, (DWORD) (up ? WHEEL_DELTA : -WHEEL_DELTA)));
}

void position (int& screenX, int& screenY)
{
    POINT p {};
    GetCursorPos (&p);
    screenX = p.x;
    screenY = p.y;
}

void nudge (unsigned long window)
{
    // Wakes the window's message queue, as an ignored event wakes JUCE's X connection.
    PostMessageW ((HWND) (ULONG_PTR) window, WM_NULL, 0, 0);
}
} // namespace x_pointer

namespace x_keyboard
{
namespace
{
WORD virtualKey (unsigned long keySym)
{
    switch (keySym)
    {
        case XK_Up: return VK_UP;
        case XK_Down: return VK_DOWN;
        case XK_Left: return VK_LEFT;
        case XK_Right: return VK_RIGHT;
        case XK_Tab: return VK_TAB;
        case XK_Shift_L: return VK_SHIFT;
        case XK_Return: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        default: break;
    }
    if ((keySym >= '0' && keySym <= '9') || (keySym >= 'A' && keySym <= 'Z'))
        return (WORD) keySym;
    if (keySym >= 'a' && keySym <= 'z')
        return (WORD) (keySym - 'a' + 'A');
    throw std::runtime_error ("no virtual key for this key");
}

void key (unsigned long keySym, bool down)
{
    // The window that holds JUCE's keyboard focus is the one the keys are for.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* peer = focused->getPeer())
            if (GetForegroundWindow() != (HWND) peer->getNativeHandle())
                x_pointer::activate ((HWND) peer->getNativeHandle());
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey (keySym);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    if (SendInput (1, &input, sizeof (INPUT)) != 1)
        throw std::runtime_error ("SendInput did not take the key");
}
} // namespace

void tap (unsigned long keySym)
{
    key (keySym, true);
    key (keySym, false);
}

void press (unsigned long keySym, bool down) { key (keySym, down); }
} // namespace x_keyboard
