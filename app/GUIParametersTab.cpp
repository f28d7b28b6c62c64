#include "app/GUIParametersTab.h"

#include "resources/Artwork.h"

GUIParametersTab::GUIParametersTab()
{
    // Creation order is stacking order: lfo and velocitySelector lie above
    // keyboard, whose bounds contain theirs, and so receive the clicks there.
    midiChooser.reset (new GUIMIDIChooser());
    addAndMakeVisible (midiChooser.get());
    inputGain.reset (new GUIInputGain());
    addAndMakeVisible (inputGain.get());
    keyboard.reset (new GUIKeyboard());
    addAndMakeVisible (keyboard.get());
    lfo.reset (new GUILFO());
    addAndMakeVisible (lfo.get());
    velocitySelector.reset (new GUIVelocitySelector());
    addAndMakeVisible (velocitySelector.get());
    aftertouchSelector.reset (new GUIAftertouchSelector());
    addAndMakeVisible (aftertouchSelector.get());
    arpHold.reset (new GUIArpHold());
    addAndMakeVisible (arpHold.get());

    backgroundImage = artwork::parametersPanel();
    setSize (795, 420);
}

GUIParametersTab::~GUIParametersTab()
{
    midiChooser = nullptr;
    inputGain = nullptr;
    keyboard = nullptr;
    lfo = nullptr;
    velocitySelector = nullptr;
    aftertouchSelector = nullptr;
    arpHold = nullptr;
    backgroundImage = juce::Image();
}

void GUIParametersTab::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImageWithin (backgroundImage, 0, 0, 795, 420,
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
}

void GUIParametersTab::resized()
{
    midiChooser->setBounds (80, 220, 288, 120);
    inputGain->setBounds (280, 106, 29, 65);
    keyboard->setBounds (381, 98, 224, 240);
    lfo->setBounds (439, 106, 29, 65);
    velocitySelector->setBounds (533, 225, 29, 65);
    aftertouchSelector->setBounds (644, 225, 29, 65);
    arpHold->setBounds (644, 106, 29, 65);
}

void GUIParametersTab::setActionListener (juce::ActionListener* listener)
{
    midiChooser->addActionListener (listener);
    inputGain->addActionListener (listener);
    keyboard->addActionListener (listener);
    lfo->addActionListener (listener);
    arpHold->addActionListener (listener);
    velocitySelector->addActionListener (listener);
    aftertouchSelector->addActionListener (listener);
}

void GUIParametersTab::showReceiveChannel (int value)     { midiChooser->setMidiIn (value); }
void GUIParametersTab::showTransmitChannel (int value)    { midiChooser->setMidiOut (value); }
void GUIParametersTab::showAudioGateThreshold (int value) { inputGain->setValue (value); }
void GUIParametersTab::showLfoKeyRetrigger (bool on)      { lfo->setValue (on); }
void GUIParametersTab::showArpeggiatorHold (bool on)      { arpHold->setValue (on); }
void GUIParametersTab::showNotePriority (int value)       { keyboard->setMKey (value); }
void GUIParametersTab::showLegatoMode (int value)         { keyboard->setLKey (value > 0); }
void GUIParametersTab::showVelocityResponse (int value)   { velocitySelector->setValue (value); }
void GUIParametersTab::showAftertouchResponse (int value) { aftertouchSelector->setValue (value); }
