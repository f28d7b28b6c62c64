#pragma once

#include "app/TabbedComponentWarp.h"
#include "device/SettingsTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class GUIParametersTab;
class GUIFirmwareTab;
class GUIPresetsTab;
class SwitchButton;

// The settings on the current link, as the application knows them.
enum class SettingsState
{
    notRead, // since the link opened (the update offer declined, an update just ended)
    reading,
    read
};

// The editor: three tabs, the connect lamp and the connection label. The
// setting controls are enabled only while connected with the settings read.
class GUIEditorWindow : public juce::Component,
                        public TabbedComponentWarp::TabbedComponentListener,
                        public juce::ActionBroadcaster,
                        public juce::Button::Listener
{
public:
    GUIEditorWindow();
    ~GUIEditorWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void tabChanged (TabbedComponentWarp* source, int newTabIndex, const juce::String& newTabName) override;
    void buttonClicked (juce::Button* button) override;

    void setActionListener (juce::ActionListener* listener);
    // Lists the presets folder again (after a preset file action).
    void refresh();
    // Lamp and label; a change of link also forgets that the settings were read.
    void setConnected (bool connected);
    void setSettingsState (SettingsState state);
    SettingsState getSettingsState() const noexcept { return settingsState; }
    void setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

    // Shows a value of the instrument on the setting's control (see GUIParametersTab).
    void showSetting (Setting setting, int value);

    GUIParametersTab& getParametersTab() noexcept { return *parametersTab; }
    GUIFirmwareTab& getFirmwareTab() noexcept { return *firmwareTab; }
    GUIPresetsTab& getPresetsTab() noexcept { return *presetsTab; }
    TabbedComponentWarp& getTabs() noexcept { return *tabs; }
    SwitchButton& getConnectButton() noexcept { return *connectButton; }
    juce::Label& getConnectionLabel() noexcept { return *connectionLabel; }

private:
    GUIParametersTab* parametersTab = nullptr; // owned by tabs
    GUIFirmwareTab* firmwareTab = nullptr;     // owned by tabs
    GUIPresetsTab* presetsTab = nullptr;       // owned by tabs
    std::unique_ptr<TabbedComponentWarp> tabs;
    std::unique_ptr<SwitchButton> connectButton;
    std::unique_ptr<juce::Label> connectionLabel;
    // shows the controls' tooltips (each names its setting and value)
    juce::TooltipWindow tooltipWindow { nullptr, 600 };
    bool connectedShown = false;
    SettingsState settingsState = SettingsState::notRead;

    void updateEditing();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUIEditorWindow)
};
