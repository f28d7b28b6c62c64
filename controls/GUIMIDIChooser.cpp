#include "controls/GUIMIDIChooser.h"

#include "controls/ControlArtwork.h"
#include "resources/Artwork.h"

int knobPictureForValue (std::uint32_t value)
{
    return static_cast<int> ((value + 1u) % static_cast<std::uint32_t> (artwork::knobPositions));
}

namespace knobs
{
const KnobDescription receiveChannel { "MIN  ", 17, 0 };
const KnobDescription transmitChannel { "MOUT ", 16, 1 };
} // namespace knobs

ChannelKnob::ChannelKnob (const KnobDescription& description, const juce::String& componentName,
                          juce::Component& owner, juce::Button::Listener& listener)
    : mDescription (description), mButton (new juce::ImageButton (componentName))
{
    owner.addAndMakeVisible (mButton.get());
    mButton->addListener (&listener);
    controls::showPicture (*mButton, artwork::knob (mDescription.initialPicture));
}

ChannelKnob::~ChannelKnob()
{
    mButton = nullptr;
}

void ChannelKnob::setValue (std::uint32_t newValue)
{
    mValue = newValue;
    if (mValue < mDescription.positions)
        controls::showPicture (*mButton, artwork::knob (knobPictureForValue (mValue)));
}

juce::String ChannelKnob::click()
{
    const std::uint32_t next = (mValue + 1u) % mDescription.positions;
    setValue (next);
    return juce::String (mDescription.codeField) + juce::String (next);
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

void GUIMIDIChooser::buttonClicked (juce::Button* button)
{
    if (mMidiInKnob.isButton (button))
        sendActionMessage (mMidiInKnob.click());
    else if (mMidiOutKnob.isButton (button))
        sendActionMessage (mMidiOutKnob.click());
}
