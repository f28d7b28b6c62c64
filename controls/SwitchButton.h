#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A latching image button: each click flips its on/off state, and it
// shows its down artwork, with the down opacity and overlay colour, exactly while
// it is on, so that it reads as a lamp or a latching switch.
class SwitchButton : public juce::ImageButton
{
public:
    explicit SwitchButton (const juce::String& name);
    ~SwitchButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};
