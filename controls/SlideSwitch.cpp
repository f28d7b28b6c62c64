#include "controls/SlideSwitch.h"

#include "controls/ControlArtwork.h"
#include "resources/Artwork.h"

juce::Image switchPictureImage (SwitchPicture picture)
{
    switch (picture)
    {
        case SwitchPicture::top:    return artwork::switchTop();
        case SwitchPicture::middle: return artwork::switchMiddle();
        case SwitchPicture::bottom: return artwork::switchBottom();
    }
    return {};
}

namespace switches
{
using P = SwitchPicture;
//                                       code     N  artwork by value 0, 1, 2           initial artwork
const SwitchDescription velocityResponse   { "VELO ", 3, { P::top,    P::middle, P::bottom }, P::bottom,
                                             "Velocity Response", { "Curve 1", "Curve 2", "Curve 3" } };
const SwitchDescription aftertouchResponse { "AFTE ", 3, { P::top,    P::middle, P::bottom }, P::bottom,
                                             "Aftertouch Response", { "Curve 1", "Curve 2", "Curve 3" } };
const SwitchDescription audioGateThreshold { "INGN ", 3, { P::top,    P::middle, P::bottom }, P::bottom,
                                             "Audio Gate Threshold", { "High", "Medium", "Low" } };
const SwitchDescription lfoKeyRetrigger    { "LFO  ", 2, { P::bottom, P::top,    P::top    }, P::bottom,
                                             "LFO Key Retrigger", { "Off", "On" } };
const SwitchDescription arpeggiatorHold    { "ARP  ", 2, { P::bottom, P::top,    P::top    }, P::bottom,
                                             "Arpeggiator Hold", { "Off", "On" } };
const SwitchDescription notePriority       { "MKEY ", 3, { P::middle, P::bottom, P::top    }, P::bottom,
                                             "Note Priority", { "Last", "Low", "High" } };
const SwitchDescription legatoMode         { "LKEY ", 2, { P::bottom, P::top,    P::top    }, P::bottom,
                                             "Envelope Legato Mode", { "Off", "On" } };
} // namespace switches

SlideSwitch::SlideSwitch (const SwitchDescription& description, const juce::String& componentName,
                          juce::Component& owner, juce::Button::Listener& listener,
                          const juce::ActionBroadcaster& messages)
    : mDescription (description), mMessages (messages), mButton (new SettingButton (componentName, *this))
{
    owner.addAndMakeVisible (mButton.get());
    mButton->addListener (&listener);
    controls::showPicture (*mButton, switchPictureImage (mDescription.initialPicture));
}

SlideSwitch::~SlideSwitch()
{
    mButton = nullptr;
}

void SlideSwitch::setValue (std::uint8_t newValue)
{
    mValue = newValue;
    if (mValue < mDescription.positions)
        controls::showPicture (*mButton, switchPictureImage (mDescription.pictureByValue[mValue]));
}

void SlideSwitch::click()
{
    chooseValue (static_cast<std::uint8_t> (mValue + 1u) % mDescription.positions);
}

void SlideSwitch::chooseValue (int value)
{
    setValue (static_cast<std::uint8_t> (value));
    mMessages.sendActionMessage (juce::String (mDescription.codeField) + juce::String (value));
}

juce::String SlideSwitch::getValueName (int value) const
{
    return mDescription.valueNames[(size_t) value];
}

int SlideSwitch::getTravelPlace (int value) const
{
    auto height = [this] (int v) {
        switch (mDescription.pictureByValue[(size_t) v])
        {
            case SwitchPicture::bottom: return 0;
            case SwitchPicture::middle: return 1;
            case SwitchPicture::top:    return 2;
        }
        return 0;
    };
    int place = 0;
    for (int other = 0; other < mDescription.positions; ++other)
        place += height (other) < height (value) ? 1 : 0;
    return place;
}
