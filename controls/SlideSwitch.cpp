/*
 * Turns a slide switch's value into its picture and into its place along the travel, for the
 * SettingButton that steps it. The seven switch descriptions are defined here. Each SlideSwitch
 * takes its positions and value names from the settings table through BoundControl. Only its
 * artwork and ordering come from the SwitchDescription it holds by reference, so that description
 * must outlive the switch.
 */
#include "controls/SlideSwitch.h"

#include "resources/Artwork.h"

juce::Image switchPictureImage (SwitchPicture picture)
{
    switch (picture)
    {
        case SwitchPicture::top:    return artwork::switchTop();
        case SwitchPicture::middle: return artwork::switchMiddle();
        case SwitchPicture::bottom: return artwork::switchBottom();
    }
    // A value outside the three enumerators gets an empty image.
    return {};
}

namespace switches
{
using P = SwitchPicture;
//                                         setting                         artwork by value 0, 1, 2     initial
const SwitchDescription velocityResponse   { Setting::velocityResponse,   { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription aftertouchResponse { Setting::aftertouchResponse, { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription audioGateThreshold { Setting::audioGateThreshold, { P::top,    P::middle, P::bottom }, P::bottom };
const SwitchDescription lfoKeyRetrigger    { Setting::lfoKeyRetrigger,    { P::bottom, P::top,    P::top    }, P::bottom };
const SwitchDescription arpeggiatorHold    { Setting::arpeggiatorHold,    { P::bottom, P::top,    P::top    }, P::bottom };
// Note priority's value order differs from its travel: value 1 sits at the bottom, value 0 in the
// middle and value 2 at the top.
const SwitchDescription notePriority       { Setting::notePriority,       { P::middle, P::bottom, P::top    }, P::bottom };
const SwitchDescription legatoMode         { Setting::legatoMode,         { P::bottom, P::top,    P::top    }, P::bottom };
} // namespace switches

SlideSwitch::SlideSwitch (const SwitchDescription& description, const juce::String& componentName,
                          juce::Component& owner, juce::Button::Listener& buttonListener)
    : BoundControl (description.setting, 0xff, componentName, owner, buttonListener), mDescription (description)
{
    // Drawn before any value is set, so the panel shows artwork from the start.
    showPicture (switchPictureImage (mDescription.initialPicture));
}

juce::Image SlideSwitch::pictureFor (std::uint32_t position) const
{
    return switchPictureImage (mDescription.pictureByValue[position]);
}

juce::String SlideSwitch::getValueName (int value) const
{
    return infoFor (getSetting()).valueNames[(size_t) value];
}

int SlideSwitch::getTravelPlace (int value) const
{
    // Height of a value's picture: bottom 0, middle 1, top 2.
    auto height = [this] (int v) {
        switch (mDescription.pictureByValue[(size_t) v])
        {
            case SwitchPicture::bottom: return 0;
            case SwitchPicture::middle: return 1;
            case SwitchPicture::top:    return 2;
        }
        return 0;
    };
    // The place is the number of positions whose picture sits lower. For note priority, value 0
    // (middle) has only value 1 (bottom) below it, so its place is 1, while value 2 (top) gets
    // place 2. Values with the same picture get the same place.
    int place = 0;
    for (int other = 0; other < getNumPositions(); ++other)
        place += height (other) < height (value) ? 1 : 0;
    return place;
}
