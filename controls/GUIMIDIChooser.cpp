/*
 * Sets up the panel with the receive and transmit channel knobs, each a BoundControl that draws
 * knob artwork. knobPictureForValue maps a value to its picture, and getTravelPlace orders the
 * values by picture index. The panel listens to both knob buttons and passes each click to the
 * knob that owns it.
 */
#include "controls/GUIMIDIChooser.h"

#include "resources/Artwork.h"

int knobPictureForValue (std::uint32_t value)
{
    // Values 0 to 15 give pictures 1 to 16; the index wraps to 0 at artwork::knobPositions.
    return static_cast<int> ((value + 1u) % static_cast<std::uint32_t> (artwork::knobPositions));
}

namespace knobs
{
const KnobDescription receiveChannel { Setting::receiveChannel, 0 };
const KnobDescription transmitChannel { Setting::transmitChannel, 1 };
} // namespace knobs

ChannelKnob::ChannelKnob (const KnobDescription& description, const juce::String& componentName,
                          juce::Component& owner, juce::Button::Listener& buttonListener)
    : BoundControl (description.setting, 0xffffffffu, componentName, owner, buttonListener)
{
    showPicture (artwork::knob (description.initialPicture));
}

juce::Image ChannelKnob::pictureFor (std::uint32_t position) const
{
    return artwork::knob (knobPictureForValue (position));
}

juce::String ChannelKnob::getValueName (int value) const
{
    // 0 .. 15 are the MIDI channels 1 .. 16; the receive knob's 16 is every channel
    return value < 16 ? "Channel " + juce::String (value + 1) : juce::String ("All");
}

int ChannelKnob::getTravelPlace (int value) const
{
    // the receive knob's All sits one step counter-clockwise of channel 1
    int place = 0;
    // A value's place counts the positions with a lower picture index. Value 16's wrapped picture
    // puts it before channel 1.
    for (std::uint32_t other = 0; other < (std::uint32_t) getNumPositions(); ++other)
        place += knobPictureForValue (other) < knobPictureForValue ((std::uint32_t) value) ? 1 : 0;
    return place;
}

GUIMIDIChooser::GUIMIDIChooser()
    : mMidiInKnob (knobs::receiveChannel, "mMidiInKnob", *this, *this),
      mMidiOutKnob (knobs::transmitChannel, "mMidiOutKnob", *this, *this)
{
    setSize (288, 120);
}

GUIMIDIChooser::~GUIMIDIChooser() = default;

void GUIMIDIChooser::resized()
{
    mMidiOutKnob.getButton().setBounds (42, 17, 66, 65);
    mMidiInKnob.getButton().setBounds (168, 16, 66, 65);
}

// Both knobs share this panel as their listener, so the button decides which knob steps.
void GUIMIDIChooser::buttonClicked (juce::Button* button)
{
    if (mMidiInKnob.isButton (button))
        mMidiInKnob.click();
    else if (mMidiOutKnob.isButton (button))
        mMidiOutKnob.click();
}
