#pragma once

#include "controls/SettingButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// One description of a channel knob.
struct KnobDescription
{
    const char* codeField;     // "MIN  " or "MOUT "
    std::uint32_t positions;   // 17 (0 .. 16) or 16 (0 .. 15)
    int initialPicture;        // knobPos index shown by the constructor
    const char* settingName;   // as the panel prints it
};

// Value v (0 .. 15) shows knobPos(v + 1); the input knob's value 16 shows knobPos0.
int knobPictureForValue (std::uint32_t value);

namespace knobs
{
extern const KnobDescription receiveChannel;  // mMidiInKnob
extern const KnobDescription transmitChannel; // mMidiOutKnob
} // namespace knobs

// One rotary knob of the panel: its button, its 32-bit value and its
// description. It sends its action messages through the panel's broadcaster.
class ChannelKnob : private SettingControl
{
public:
    ChannelKnob (const KnobDescription& description, const juce::String& componentName,
                 juce::Component& owner, juce::Button::Listener& listener, const juce::ActionBroadcaster& messages);
    ~ChannelKnob() override;

    bool isButton (const juce::Button* button) const noexcept { return button != nullptr && button == mButton.get(); }
    void setValue (std::uint32_t newValue);
    void click();

    std::uint32_t getValue() const noexcept { return mValue; }
    SettingButton& getButton() noexcept { return *mButton; }

private:
    juce::String getSettingName() const override { return mDescription.settingName; }
    int getNumPositions() const override { return (int) mDescription.positions; }
    juce::String getValueName (int value) const override;
    int getTravelPlace (int value) const override;
    std::uint32_t getCurrentValue() const override { return mValue; }
    bool isKnob() const override { return true; }
    void showValue (int value) override { setValue ((std::uint32_t) value); }
    void chooseValue (int value) override;

    const KnobDescription& mDescription;
    const juce::ActionBroadcaster& mMessages;
    std::unique_ptr<SettingButton> mButton;
    std::uint32_t mValue = 0;

    JUCE_DECLARE_NON_COPYABLE (ChannelKnob)
};

// The receive (input, right) and transmit (output, left) channel knobs.
class GUIMIDIChooser : public juce::Component,
                       public juce::ActionBroadcaster,
                       public juce::Button::Listener
{
public:
    GUIMIDIChooser();
    ~GUIMIDIChooser() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void setMidiIn (int value) { mMidiInKnob.setValue (static_cast<std::uint32_t> (value)); }
    void setMidiOut (int value) { mMidiOutKnob.setValue (static_cast<std::uint32_t> (value)); }

    std::uint32_t getMidiInValue() const noexcept { return mMidiInKnob.getValue(); }
    std::uint32_t getMidiOutValue() const noexcept { return mMidiOutKnob.getValue(); }
    SettingButton& getMidiInButton() noexcept { return mMidiInKnob.getButton(); }
    SettingButton& getMidiOutButton() noexcept { return mMidiOutKnob.getButton(); }

private:
    ChannelKnob mMidiInKnob;
    ChannelKnob mMidiOutKnob;

    JUCE_DECLARE_NON_COPYABLE (GUIMIDIChooser)
};
