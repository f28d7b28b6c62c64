#pragma once

#include <juce_graphics/juce_graphics.h>

// Every picture of the program, drawn at build time by ArtworkGenerator.cpp and
// embedded as binary data. Each call goes through juce::ImageCache::getFromMemory,
// so each picture is decoded once and shared afterwards.
namespace artwork
{
juce::Image parametersPanel(); // 795 x 420 JPEG, the Configuration tab
juce::Image firmwarePanel();   // 795 x 420 JPEG, the Firmware Update tab
juce::Image presetsPanel();    // 795 x 420 JPEG, the Presets tab

juce::Image switchTop();       // 29 x 65: slide switch, cap at the top
juce::Image switchMiddle();
juce::Image switchBottom();

constexpr int knobPositions = 17;
juce::Image knob (int position); // 66 x 65: knobPos0 (7 o'clock) .. knobPos16 (5 o'clock)

juce::Image lampOff();         // 21 x 21
juce::Image lampOn();

juce::Image updateNormal();    // 70 x 55 each
juce::Image updateOver();
juce::Image updateDown();
juce::Image webLinkNormal();
juce::Image webLinkOver();
juce::Image webLinkDown();
} // namespace artwork
