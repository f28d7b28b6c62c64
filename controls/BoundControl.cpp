/*
 * Keeps a control's value within its mask, shows that value's picture on its SettingButton, and
 * passes the user's choices to the listener. chooseValue updates the display and then notifies;
 * setValue only updates the display.
 */
#include "controls/BoundControl.h"

#include "controls/ControlArtwork.h"

BoundControl::BoundControl (Setting s, std::uint32_t mask, const juce::String& componentName, juce::Component& owner,
                            juce::Button::Listener& buttonListener)
    : setting (s), valueMask (mask), button (new SettingButton (componentName, *this))
{
    owner.addAndMakeVisible (button.get());
    button->addListener (&buttonListener);
}

BoundControl::~BoundControl()
{
    // The button refers back to this control, so it is destroyed here, in the destructor body.
    button = nullptr;
}

void BoundControl::showPicture (const juce::Image& picture)
{
    controls::showPicture (*button, picture);
}

void BoundControl::setValue (std::uint32_t newValue)
{
    currentValue = newValue & valueMask;
    // A value beyond the positions is still stored, but the old picture stays.
    if (currentValue < (std::uint32_t) getNumPositions())
        showPicture (pictureFor (currentValue));
}

void BoundControl::click()
{
    // A 3-position switch at 2 goes (2 + 1) & 0xff = 3, then 3 % 3 = 0. For a knob at 0xffffffff,
    // the addition wraps to 0.
    chooseValue ((int) (((currentValue + 1u) & valueMask) % (std::uint32_t) getNumPositions()));
}

void BoundControl::chooseValue (int newValue)
{
    setValue ((std::uint32_t) newValue);
    if (listener != nullptr)
        listener->settingChosen (setting, newValue);
}
