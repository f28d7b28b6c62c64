/*
 * Hands out one shared look-and-feel: LookAndFeel_V4's midnight scheme with the panel's own
 * colours set on it. It is a function-local static, so it lives until the program ends and callers
 * take it by reference without owning it.
 */
#include "app/PanelLook.h"

namespace panel_look
{
juce::LookAndFeel& get()
{
    static juce::LookAndFeel_V4 look (juce::LookAndFeel_V4::getMidnightColourScheme());
    // The colours go on in a static's initializer, so they are set once, on the first call,
    // however many callers ask. Later calls return the look as it stands, keeping any colour set
    // on it since.
    static const bool coloured = [] (juce::LookAndFeel_V4& l) {
        const juce::Colour plate (0xFF3A3C41), edge (0xFF55575C);
        l.setColour (juce::TextButton::buttonColourId, plate);
        l.setColour (juce::TextButton::buttonOnColourId, accent);
        l.setColour (juce::TextButton::textColourOffId, ink);
        l.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        l.setColour (juce::ComboBox::outlineColourId, edge);
        l.setColour (juce::ListBox::backgroundColourId, display);
        l.setColour (juce::ListBox::outlineColourId, juce::Colours::black);
        l.setColour (juce::TextEditor::backgroundColourId, display);
        l.setColour (juce::TextEditor::textColourId, ink);
        l.setColour (juce::TextEditor::outlineColourId, edge);
        l.setColour (juce::TextEditor::focusedOutlineColourId, accent);
        l.setColour (juce::Slider::textBoxBackgroundColourId, display);
        l.setColour (juce::Slider::textBoxTextColourId, ink);
        l.setColour (juce::Slider::textBoxOutlineColourId, edge);
        l.setColour (juce::ScrollBar::thumbColourId, inkDim);
        l.setColour (juce::ProgressBar::backgroundColourId, display);
        l.setColour (juce::ProgressBar::foregroundColourId, accent);
        l.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFF26282C));
        l.setColour (juce::AlertWindow::textColourId, ink);
        l.setColour (juce::AlertWindow::outlineColourId, edge);
        return true;
    }(look);
    juce::ignoreUnused (coloured);
    return look;
}
} // namespace panel_look
