#pragma once

#include <vector>

// The X server's own pointer, driven through the XTest extension from a
// connection of the tests' own: the events it makes are those of a user's
// mouse, queued by the server in order with every other event of the display.
namespace x_pointer
{
void moveTo (int screenX, int screenY);
void setLeftButton (bool down);
void setRightButton (bool down);
// One notch of the wheel: up turns towards the user's "more" (X button 4), down button 5.
void turnWheel (bool up);
void position (int& screenX, int& screenY);

// Sends a window an event that its program ignores. JUCE reads its X events
// only when data arrives on its connection; events that one of its own
// requests already pulled into Xlib's queue wait there for the next arrival,
// and this is one.
void nudge (unsigned long window);
} // namespace x_pointer

// The X server's keyboard, through the same connection: a key pressed and
// released reaches the window that has the input focus.
namespace x_keyboard
{
void tap (unsigned long keySym);
// Holds a key down (a modifier such as Shift) or lets it go.
void press (unsigned long keySym, bool down);
// Types printable ASCII text key by key, with Shift where a character needs it.
void type (const char* text);
} // namespace x_keyboard

// What a window manager tells about the windows it frames.
namespace x_window_manager
{
// The frame's borders around the window (its title bar is the top one), from
// _NET_FRAME_EXTENTS; false while the window has none (not framed).
bool frameExtents (unsigned long window, int& left, int& right, int& top, int& bottom);
// What the screen shows in an area, frames included, as 0xRRGGBB pixels row by row.
std::vector<unsigned int> screenPixels (int x, int y, int width, int height);
} // namespace x_window_manager
