#pragma once

#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The content of the editor's "Configuration" tab: the picture of the
// instrument's panel with the seven setting controls placed over it. A
// control's choice goes out as the setting's action message.
class GUIParametersTab : public juce::Component,
                         public juce::ActionBroadcaster,
                         private SettingListener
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

    // Shows a value of the instrument on the setting's control; sends nothing.
    // The three on/off switches show on for a byte of 1 (LFO, arpeggiator) or
    // above 0 (legato), off for anything else.
    void showSetting (Setting setting, int value);
    BoundControl& controlFor (Setting setting) noexcept { return *boundControls[(size_t) setting]; }

    GUIMIDIChooser& getMidiChooser() noexcept { return *midiChooser; }
    GUIInputGain& getInputGain() noexcept { return *inputGain; }
    GUIKeyboard& getKeyboard() noexcept { return *keyboard; }
    GUILFO& getLfo() noexcept { return *lfo; }
    GUIVelocitySelector& getVelocitySelector() noexcept { return *velocitySelector; }
    GUIAftertouchSelector& getAftertouchSelector() noexcept { return *aftertouchSelector; }
    GUIArpHold& getArpHold() noexcept { return *arpHold; }

private:
    void settingChosen (Setting setting, int value) override;

    std::unique_ptr<GUIMIDIChooser> midiChooser;
    std::unique_ptr<GUIInputGain> inputGain;
    std::unique_ptr<GUIKeyboard> keyboard;
    std::unique_ptr<GUILFO> lfo;
    std::unique_ptr<GUIVelocitySelector> velocitySelector;
    std::unique_ptr<GUIAftertouchSelector> aftertouchSelector;
    std::unique_ptr<GUIArpHold> arpHold;
    std::array<BoundControl*, settingsTable.size()> boundControls {};
    juce::Image backgroundImage;
    Editing editing = Editing::enabled;

    JUCE_DECLARE_NON_COPYABLE (GUIParametersTab)
};
