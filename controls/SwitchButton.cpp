#include "controls/SwitchButton.h"

SwitchButton::SwitchButton (const juce::String& name)
    : juce::ImageButton (name)
{
    setClickingTogglesState (true);
}

SwitchButton::~SwitchButton() = default;

void SwitchButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool /*shouldDrawButtonAsDown*/)
{
    // ImageButton picks the down image while the button is down or on; the
    // overlay pair follows the flag given here, so pass the toggle state.
    juce::ImageButton::paintButton (g, shouldDrawButtonAsHighlighted, getToggleState());
}
