#pragma once

#include "controls/BoundControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// What the settings table does not say about a channel knob: how it looks.
struct KnobDescription
{
    Setting setting;    // receive (0 .. 16, 16 all channels) or transmit (0 .. 15)
    int initialPicture; // knobPos index shown by the constructor
};

// Value v (0 .. 15) shows knobPos(v + 1); the input knob's value 16 shows knobPos0.
int knobPictureForValue (std::uint32_t value);

namespace knobs
{
extern const KnobDescription receiveChannel;  // mMidiInKnob
extern const KnobDescription transmitChannel; // mMidiOutKnob
} // namespace knobs

// One rotary knob of the panel, with a 32-bit value.
class ChannelKnob : public BoundControl
{
public:
    ChannelKnob (const KnobDescription& description, const juce::String& componentName, juce::Component& owner,
                 juce::Button::Listener& buttonListener);

private:
    juce::Image pictureFor (std::uint32_t position) const override;
    juce::String getValueName (int value) const override;
    int getTravelPlace (int value) const override;
    bool isKnob() const override { return true; }
};

// The receive (input, right) and transmit (output, left) channel knobs.
class GUIMIDIChooser : public juce::Component,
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
    BoundControl& getMidiInControl() noexcept { return mMidiInKnob; }
    BoundControl& getMidiOutControl() noexcept { return mMidiOutKnob; }

private:
    ChannelKnob mMidiInKnob;
    ChannelKnob mMidiOutKnob;

    JUCE_DECLARE_NON_COPYABLE (GUIMIDIChooser)
};
