#pragma once

// Shared by the test and benchmark mains: both open windows on a bare Xvfb.
#include <X11/Xlib.h>

#include <cstdlib>

namespace x_display
{
// A bare Xvfb runs no window manager, so atoms such as WM_STATE have never
// been interned; JUCE then asks for properties with atom 0 and the X server
// stops the process with BadAtom. Every desktop has them: intern them here.
inline void internWindowManagerAtoms()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return;
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* atom : { "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                  "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS",
                                  "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
                                  "_NET_WM_ACTION_RESIZE", "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_PING",
                                  "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_USER_TIME", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA",
                                  "_MOTIF_WM_HINTS" })
            XInternAtom (display, atom, False);
        // Left open: a bare Xvfb forgets its atoms when its last client goes.
    }
}

// JUCE ignores X errors in a program of its own (a window that went away while
// it asked about it, as a window manager's frames and closed boxes do), but
// not in a test process, where Xlib's default handler would end
// it: do as the program does.
inline void ignoreXErrorsAsTheProgramDoes()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace x_display
