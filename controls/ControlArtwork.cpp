/*
 * Gives an image button one picture that serves for its normal, over and down looks.
 */
#include "controls/ControlArtwork.h"

namespace controls
{
void showPicture (juce::ImageButton& button, const juce::Image& picture)
{
    const juce::Colour transparent (0x00000000);
    button.setImages (false, true, true,
                      picture, 1.0f, transparent,
                      juce::Image(), 1.0f, transparent,
                      juce::Image(), 1.0f, transparent,
                      0.0f);
}
} // namespace controls
