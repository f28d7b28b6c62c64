#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the library's own widgets (buttons, lists, text fields, progress
// bars) on the program's dark panels: the panel print's ink and accent, dark
// displays. One object for the whole program, made on first use.
namespace panel_look
{
const juce::Colour ink { 0xFFEEE9DD };
const juce::Colour inkDim { 0xFFA9A59C };
const juce::Colour accent { 0xFFE9A23B };
const juce::Colour display { 0xFF101113 };

juce::LookAndFeel& get();
} // namespace panel_look
