#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shared by every setting panel: how a child button is given its picture.
namespace controls
{
// setImages with: no resize now, rescale, keep proportions; the picture as the
// normal image at opacity 1 with a transparent overlay; no over or down image
// (they fall back to the normal one); hit-test alpha threshold 0, so every point
// of the button's rectangle takes the mouse.
void showPicture (juce::ImageButton& button, const juce::Image& picture);
} // namespace controls
