#pragma once

#include "controls/SettingButton.h"
#include "device/SettingsTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// Hears what the user chose on a control: the setting and the number, a
// position of the control. The window makes the action message of it.
class SettingListener
{
public:
    virtual ~SettingListener() = default;
    virtual void settingChosen (Setting setting, int value) = 0;
};

// What a slide switch and a channel knob share: the setting they are bound
// to (its label, positions and value names come from the settings table),
// their button, their value, and the listener that hears the user's choices.
// A subclass draws the value and places it along the control's travel.
class BoundControl : protected SettingControl
{
public:
    // `valueMask` is the width of the value the control keeps: 0xff for a
    // switch, 0xffffffff for a knob. The owner adds the button and listens to it.
    BoundControl (Setting setting, std::uint32_t valueMask, const juce::String& componentName, juce::Component& owner,
                  juce::Button::Listener& buttonListener);
    ~BoundControl() override;

    void setListener (SettingListener* newListener) noexcept { listener = newListener; }
    bool isButton (const juce::Button* b) const noexcept { return b != nullptr && b == button.get(); }

    // The setter's path: the value kept in the control's width, its picture
    // shown when it is a position; nothing is sent.
    void setValue (std::uint32_t newValue);
    // The click's path: the next position (value + 1 in the control's width,
    // modulo the positions), shown and handed to the listener.
    void click();

    std::uint32_t getValue() const noexcept { return currentValue; }
    Setting getSetting() const noexcept { return setting; }
    SettingButton& getButton() noexcept { return *button; }
    const SettingButton& getButton() const noexcept { return *button; }

protected:
    // The picture of a position (0 .. positions - 1).
    virtual juce::Image pictureFor (std::uint32_t position) const = 0;
    void showPicture (const juce::Image& picture);

    juce::String getSettingName() const override { return infoFor (setting).label; }
    int getNumPositions() const override { return infoFor (setting).maxValue + 1; }
    std::uint32_t getCurrentValue() const override { return currentValue; }
    void showValue (int newValue) override { setValue ((std::uint32_t) newValue); }
    void chooseValue (int newValue) override;

private:
    const Setting setting;
    const std::uint32_t valueMask;
    SettingListener* listener = nullptr;
    std::unique_ptr<SettingButton> button;
    std::uint32_t currentValue = 0;

    JUCE_DECLARE_NON_COPYABLE (BoundControl)
};
