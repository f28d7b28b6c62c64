/*
 * Gives the panel, switch, lamp, button and knob pictures from image data built into the program,
 * each decoded through juce::ImageCache so that repeated calls return the cached image rather than
 * decoding again. A macro makes one function per named picture from its data and size constants;
 * knob chooses among the knob frames by position.
 */
#include "resources/Artwork.h"

#include <QuarzwellArtworkData.h>

namespace artwork
{
namespace
{
juce::Image cached (const char* data, int size)
{
    // ImageCache keeps the decoded image, keyed by the data's address, so later calls with the
    // same data reuse it.
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

// name##Size pastes the size constant's name, so each picture needs only its function name and
// data name.
#define QUARZWELL_PICTURE(function, name) \
    juce::Image function() { return cached (QuarzwellArtworkData::name, QuarzwellArtworkData::name##Size); }

QUARZWELL_PICTURE (parametersPanel, parametersPanel_jpg)
QUARZWELL_PICTURE (firmwarePanel, firmwarePanel_jpg)
QUARZWELL_PICTURE (presetsPanel, presetsPanel_jpg)
QUARZWELL_PICTURE (switchTop, switchTop_png)
QUARZWELL_PICTURE (switchMiddle, switchMiddle_png)
QUARZWELL_PICTURE (switchBottom, switchBottom_png)
QUARZWELL_PICTURE (lampOff, lampOff_png)
QUARZWELL_PICTURE (lampOn, lampOn_png)
QUARZWELL_PICTURE (updateNormal, updateNormal_png)
QUARZWELL_PICTURE (updateOver, updateOver_png)
QUARZWELL_PICTURE (updateDown, updateDown_png)
QUARZWELL_PICTURE (webLinkNormal, webLinkNormal_png)
QUARZWELL_PICTURE (webLinkOver, webLinkOver_png)
QUARZWELL_PICTURE (webLinkDown, webLinkDown_png)

#undef QUARZWELL_PICTURE

juce::Image knob (int position)
{
    // Built once on the first call; each entry's index is the knob position it shows, and sizes
    // must stay in the same order.
    static const char* const data[knobPositions] = {
        QuarzwellArtworkData::knobPos0_png,  QuarzwellArtworkData::knobPos1_png,  QuarzwellArtworkData::knobPos2_png,
        QuarzwellArtworkData::knobPos3_png,  QuarzwellArtworkData::knobPos4_png,  QuarzwellArtworkData::knobPos5_png,
        QuarzwellArtworkData::knobPos6_png,  QuarzwellArtworkData::knobPos7_png,  QuarzwellArtworkData::knobPos8_png,
        QuarzwellArtworkData::knobPos9_png,  QuarzwellArtworkData::knobPos10_png, QuarzwellArtworkData::knobPos11_png,
        QuarzwellArtworkData::knobPos12_png, QuarzwellArtworkData::knobPos13_png, QuarzwellArtworkData::knobPos14_png,
        QuarzwellArtworkData::knobPos15_png, QuarzwellArtworkData::knobPos16_png
    };
    static const int sizes[knobPositions] = {
        QuarzwellArtworkData::knobPos0_pngSize,  QuarzwellArtworkData::knobPos1_pngSize,  QuarzwellArtworkData::knobPos2_pngSize,
        QuarzwellArtworkData::knobPos3_pngSize,  QuarzwellArtworkData::knobPos4_pngSize,  QuarzwellArtworkData::knobPos5_pngSize,
        QuarzwellArtworkData::knobPos6_pngSize,  QuarzwellArtworkData::knobPos7_pngSize,  QuarzwellArtworkData::knobPos8_pngSize,
        QuarzwellArtworkData::knobPos9_pngSize,  QuarzwellArtworkData::knobPos10_pngSize, QuarzwellArtworkData::knobPos11_pngSize,
        QuarzwellArtworkData::knobPos12_pngSize, QuarzwellArtworkData::knobPos13_pngSize, QuarzwellArtworkData::knobPos14_pngSize,
        QuarzwellArtworkData::knobPos15_pngSize, QuarzwellArtworkData::knobPos16_pngSize
    };
    // A position outside the frames gives a null image instead of reading past the arrays.
    if (position < 0 || position >= knobPositions)
        return {};
    return cached (data[position], sizes[position]);
}
} // namespace artwork
