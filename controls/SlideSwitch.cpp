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
const SwitchDescription velocityResponse   { "VELO ", 3, { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription aftertouchResponse { "AFTE ", 3, { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription audioGateThreshold { "INGN ", 3, { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription lfoKeyRetrigger    { "LFO  ", 2, { P::bottom, P::top,    P::top    }, P::bottom };
const SwitchDescription arpeggiatorHold    { "ARP  ", 2, { P::bottom, P::top,    P::top    }, P::bottom };
const SwitchDescription notePriority       { "MKEY ", 3, { P::middle, P::bottom, P::top    }, P::bottom };
const SwitchDescription legatoMode         { "LKEY ", 2, { P::bottom, P::top,    P::top    }, P::bottom };
} // namespace switches

SlideSwitch::SlideSwitch (const SwitchDescription& description, const juce::String& componentName,
                          juce::Component& owner, juce::Button::Listener& listener)
    : mDescription (description), mButton (new juce::ImageButton (componentName))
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

juce::String SlideSwitch::click()
{
    const auto next = static_cast<std::uint8_t> (static_cast<std::uint8_t> (mValue + 1u) % mDescription.positions);
    setValue (next);
    return juce::String (mDescription.codeField) + juce::String (static_cast<int> (next));
}
