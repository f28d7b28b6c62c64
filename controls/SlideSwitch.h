#pragma once

#include "controls/BoundControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

// The three pictures of the slide-switch set.
enum class SwitchPicture : std::uint8_t
{
    top,
    middle,
    bottom
};

juce::Image switchPictureImage (SwitchPicture picture);

// What the settings table does not say about a switch: how it looks.
struct SwitchDescription
{
    Setting setting;                               // its positions and names come from the settings table
    std::array<SwitchPicture, 3> pictureByValue;   // entries beyond the positions are unused
    SwitchPicture initialPicture;                  // shown by the constructor while the value is 0
};

// The seven switches of the panel.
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

// One slide switch of a panel, with an 8-bit value.
class SlideSwitch : public BoundControl
{
public:
    SlideSwitch (const SwitchDescription& description, const juce::String& componentName, juce::Component& owner,
                 juce::Button::Listener& buttonListener);

    // The setter path: the low 8 bits recorded; the picture shown when the value is a position.
    void setValue (std::uint8_t newValue) { BoundControl::setValue (newValue); }
    std::uint8_t getValue() const noexcept { return (std::uint8_t) BoundControl::getValue(); }
    const SwitchDescription& getDescription() const noexcept { return mDescription; }

private:
    juce::Image pictureFor (std::uint32_t position) const override;
    juce::String getValueName (int value) const override;
    int getTravelPlace (int value) const override;
    bool isKnob() const override { return false; }

    const SwitchDescription& mDescription;
};
