#pragma once

#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The content of the editor's "Configuration" tab: the picture of the
// instrument's panel with the seven setting controls placed over it.
class GUIParametersTab : public juce::Component,
                         public juce::ActionBroadcaster
{
public:
    // Whether the controls show the instrument and may change it. When they
    // don't, they are disabled and a notice painted over the panel's footer
    // says why. A tab on its own is enabled; the editor says otherwise.
    enum class Editing
    {
        notConnected,
        readingSettings,
        settingsNotRead,
        enabled
    };

    GUIParametersTab();
    ~GUIParametersTab() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Tab goes round the setting controls in the panel's reading order, section
    // by section, and stays among them.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void setActionListener (juce::ActionListener* listener);

    void setEditing (Editing editing);
    Editing getEditing() const noexcept { return editing; }
    // The notice's text; empty while the controls are enabled.
    juce::String getNoticeText() const;

    void showReceiveChannel (int value);
    void showTransmitChannel (int value);
    void showAudioGateThreshold (int value);
    void showLfoKeyRetrigger (bool on);
    void showArpeggiatorHold (bool on);
    void showNotePriority (int value);
    void showLegatoMode (int value);
    void showVelocityResponse (int value);
    void showAftertouchResponse (int value);

    GUIMIDIChooser& getMidiChooser() noexcept { return *midiChooser; }
    GUIInputGain& getInputGain() noexcept { return *inputGain; }
    GUIKeyboard& getKeyboard() noexcept { return *keyboard; }
    GUILFO& getLfo() noexcept { return *lfo; }
    GUIVelocitySelector& getVelocitySelector() noexcept { return *velocitySelector; }
    GUIAftertouchSelector& getAftertouchSelector() noexcept { return *aftertouchSelector; }
    GUIArpHold& getArpHold() noexcept { return *arpHold; }

private:
    std::unique_ptr<GUIMIDIChooser> midiChooser;
    std::unique_ptr<GUIInputGain> inputGain;
    std::unique_ptr<GUIKeyboard> keyboard;
    std::unique_ptr<GUILFO> lfo;
    std::unique_ptr<GUIVelocitySelector> velocitySelector;
    std::unique_ptr<GUIAftertouchSelector> aftertouchSelector;
    std::unique_ptr<GUIArpHold> arpHold;
    juce::Image backgroundImage;
    Editing editing = Editing::enabled;

    JUCE_DECLARE_NON_COPYABLE (GUIParametersTab)
};
