/*
 * Builds the slide-switch panels. Each constructor binds a SlideSwitch to its description, passes
 * the panel itself as both owner and button listener, then sizes the panel. resized places each
 * switch's button, and buttonClicked finds the switch that owns the clicked button and hands it
 * the click.
 */
#include "controls/SlideSwitchPanels.h"

GUISingleSwitchPanel::GUISingleSwitchPanel (const SwitchDescription& description, int width, int height,
                                            juce::Rectangle<int> switchBounds)
    : mSwitch (description, "new button", *this, *this), mSwitchBounds (switchBounds)
{
    setSize (width, height);
}

GUISingleSwitchPanel::~GUISingleSwitchPanel() = default;

void GUISingleSwitchPanel::resized()
{
    // Empty bounds, the default, make the button fill the panel.
    mSwitch.getButton().setBounds (mSwitchBounds.isEmpty() ? getLocalBounds() : mSwitchBounds);
}

void GUISingleSwitchPanel::buttonClicked (juce::Button* button)
{
    // A button that is not this switch's is ignored.
    if (mSwitch.isButton (button))
        mSwitch.click();
}

// Each panel's own size; the parameters tab then gives each the bounds 29 x 65.
GUIVelocitySelector::GUIVelocitySelector() : GUISingleSwitchPanel (switches::velocityResponse, 34, 76) {}
GUIAftertouchSelector::GUIAftertouchSelector() : GUISingleSwitchPanel (switches::aftertouchResponse, 34, 76) {}
GUIInputGain::GUIInputGain() : GUISingleSwitchPanel (switches::audioGateThreshold, 29, 65, { 0, 0, 29, 65 }) {}
GUILFO::GUILFO() : GUISingleSwitchPanel (switches::lfoKeyRetrigger, 29, 65) {}
GUIArpHold::GUIArpHold() : GUISingleSwitchPanel (switches::arpeggiatorHold, 34, 76) {}

GUIKeyboard::GUIKeyboard()
    : mMKeySwitch (switches::notePriority, "Mode", *this, *this),
      mLKeySwitch (switches::legatoMode, "Mode", *this, *this)
{
    setSize (224, 240);
}

GUIKeyboard::~GUIKeyboard() = default;

void GUIKeyboard::resized()
{
    // Fixed places inside the 224 x 240 panel, each the 29 x 65 size of a switch.
    mMKeySwitch.getButton().setBounds (58, 129, 29, 65);
    mLKeySwitch.getButton().setBounds (152, 9, 29, 65);
}

void GUIKeyboard::buttonClicked (juce::Button* button)
{
    // A button belonging to neither switch does nothing.
    if (mMKeySwitch.isButton (button))
        mMKeySwitch.click();
    else if (mLKeySwitch.isButton (button))
        mLKeySwitch.click();
}
