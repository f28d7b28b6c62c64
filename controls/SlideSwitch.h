#pragma once

#include "controls/SettingButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

// The three pictures of the slide-switch set.
enum class SwitchPicture : std::uint8_t
{
    top,
    middle,
    bottom
};

juce::Image switchPictureImage (SwitchPicture picture);

// One description of a switch: it drives everything a switch does.
struct SwitchDescription
{
    const char* codeField;                         // five characters, e.g. "LFO  "
    std::uint8_t positions;                        // 2 or 3: the valid values are 0 .. positions - 1
    std::array<SwitchPicture, 3> pictureByValue;   // entries beyond positions are unused
    SwitchPicture initialPicture;                  // shown by the constructor while the value is 0
    const char* settingName;                       // as the panel prints it
    std::array<const char*, 3> valueNames;         // the meaning of each value
};

// The seven switches of the panel: code field, positions and pictures.
namespace switches
{
extern const SwitchDescription velocityResponse;
extern const SwitchDescription aftertouchResponse;
extern const SwitchDescription audioGateThreshold;
extern const SwitchDescription lfoKeyRetrigger;
extern const SwitchDescription arpeggiatorHold;
extern const SwitchDescription notePriority;
extern const SwitchDescription legatoMode;
} // namespace switches

// One slide switch of a panel: its button, its 8-bit value and its description.
// The owning panel adds the button and listens to it; the switch sends its
// action messages through the panel's broadcaster.
class SlideSwitch : private SettingControl
{
public:
    SlideSwitch (const SwitchDescription& description, const juce::String& componentName,
                 juce::Component& owner, juce::Button::Listener& listener, const juce::ActionBroadcaster& messages);
    ~SlideSwitch() override;

    bool isButton (const juce::Button* button) const noexcept { return button != nullptr && button == mButton.get(); }

    // The setter path: record the low 8 bits; show the picture when the value is a position.
    void setValue (std::uint8_t newValue);

    // The click path: value = (value + 1) mod positions on 8 bits, then the
    // setter, then the action message (code field and decimal value).
    void click();

    std::uint8_t getValue() const noexcept { return mValue; }
    SettingButton& getButton() noexcept { return *mButton; }
    const SettingButton& getButton() const noexcept { return *mButton; }
    const SwitchDescription& getDescription() const noexcept { return mDescription; }

private:
    juce::String getSettingName() const override { return mDescription.settingName; }
    int getNumPositions() const override { return mDescription.positions; }
    juce::String getValueName (int value) const override;
    int getTravelPlace (int value) const override;
    std::uint32_t getCurrentValue() const override { return mValue; }
    bool isKnob() const override { return false; }
    void showValue (int value) override { setValue (static_cast<std::uint8_t> (value)); }
    void chooseValue (int value) override;

    const SwitchDescription& mDescription;
    const juce::ActionBroadcaster& mMessages;
    std::unique_ptr<SettingButton> mButton;
    std::uint8_t mValue = 0;

    JUCE_DECLARE_NON_COPYABLE (SlideSwitch)
};
