#pragma once

#include "app/GUIEditorWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// The program's only top-level window. It forwards every call of the
// application to the editor, which is its content component.
class MainAppWindow : public juce::DocumentWindow
{
public:
    MainAppWindow();
    ~MainAppWindow() override;

    // Asks the running application to quit (its systemRequestedQuit); does not
    // close the window itself. Without an application object it does nothing.
    void closeButtonPressed() override;
    // The window keeps the keyboard focus when it opens, and Tab only moves
    // between components inside it: from the window itself, Tab goes to the
    // first enabled setting control (Shift+Tab to the last).
    bool keyPressed (const juce::KeyPress& key) override;

    void setActionListener (juce::ActionListener* listener);
    void refresh();
    void setConnected (bool connected);
    void setSettingsState (SettingsState state);
    void setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

    // Shows a value of the instrument on the setting's control (see GUIParametersTab).
    void showSetting (Setting setting, int value);

    GUIEditorWindow& getEditor() noexcept { return *editor; }

    static constexpr const char* defaultTitle = "Quarzwell Connection";

private:
    std::unique_ptr<GUIEditorWindow> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
