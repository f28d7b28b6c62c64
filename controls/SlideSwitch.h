#pragma once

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
// The owning panel adds the button, listens to it and sends the message that
// click() returns; the switch itself never sends anything.
class SlideSwitch
{
public:
    SlideSwitch (const SwitchDescription& description, const juce::String& componentName,
                 juce::Component& owner, juce::Button::Listener& listener);
    ~SlideSwitch();

    bool isButton (const juce::Button* button) const noexcept { return button != nullptr && button == mButton.get(); }

    // The setter path: record the low 8 bits; show the picture when the value is a position.
    void setValue (std::uint8_t newValue);

    // The click path: value = (value + 1) mod positions on 8 bits, then the setter;
    // returns the action message (code field and decimal value).
    juce::String click();

    std::uint8_t getValue() const noexcept { return mValue; }
    juce::ImageButton& getButton() noexcept { return *mButton; }
    const juce::ImageButton& getButton() const noexcept { return *mButton; }
    const SwitchDescription& getDescription() const noexcept { return mDescription; }

private:
    const SwitchDescription& mDescription;
    std::unique_ptr<juce::ImageButton> mButton;
    std::uint8_t mValue = 0;

    JUCE_DECLARE_NON_COPYABLE (SlideSwitch)
};
