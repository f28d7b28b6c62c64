/*
 * Builds the single document window at a fixed 793 by 433 and places the editor in it as content
 * without handing it over. The window's unique_ptr owns the editor, so the destructor detaches it
 * before deleting it. Every public setter passes straight through to the editor.
 */
#include "app/MainAppWindow.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIParametersTab.h"
#include "controls/SettingButton.h"

#include <vector>

namespace
{
juce::String applicationName()
{
    // The running application's name becomes the title; without an application object,
    // defaultTitle is used.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationName();
    return MainAppWindow::defaultTitle;
}
} // namespace

MainAppWindow::MainAppWindow()
    : juce::DocumentWindow (applicationName(), juce::Colour (0xFFD3D3D3),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton
                                | juce::DocumentWindow::closeButton,
                            true)
{
    centreWithSize (793, 433);
    setUsingNativeTitleBar (true);
    setVisible (true);
    setResizable (false, false);

    editor.reset (new GUIEditorWindow());
    setContentNonOwned (editor.get(), false);
}

bool MainAppWindow::keyPressed (const juce::KeyPress& key)
{
    // Only when the window itself holds the focus, not one of its children; otherwise Tab goes on
    // to DocumentWindow's own handling.
    if (key.isKeyCode (juce::KeyPress::tabKey) && hasKeyboardFocus (false) && editor != nullptr)
    {
        auto& tab = editor->getParametersTab();
        std::vector<SettingButton*> controls;
        // The tab's own traverser yields its components in panel order, and only the
        // SettingButtons among them are kept.
        for (auto* c : tab.createKeyboardFocusTraverser()->getAllComponents (&tab)) // the showing, enabled ones
            if (auto* control = dynamic_cast<SettingButton*> (c))
                controls.push_back (control);
        if (! controls.empty())
        {
            (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->takeFocusFromKeyboard();
            return true;
        }
    }
    return juce::DocumentWindow::keyPressed (key);
}

MainAppWindow::~MainAppWindow()
{
    // The window holds the editor without owning it, so it is detached before the unique_ptr
    // deletes it.
    clearContentComponent();
    editor = nullptr;
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void MainAppWindow::setActionListener (juce::ActionListener* listener)
{
    // Besides handing the listener to the editor's setter, this registers it on the editor itself,
    // so messages the editor broadcasts reach it too.
    editor->setActionListener (listener);
    editor->addActionListener (listener);
}

void MainAppWindow::refresh() { editor->refresh(); }
void MainAppWindow::setConnected (bool connected) { editor->setConnected (connected); }
void MainAppWindow::setSettingsState (SettingsState state) { editor->setSettingsState (state); }

void MainAppWindow::setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    editor->setFirmwareVersion (a, b, c, d);
}

void MainAppWindow::showSetting (Setting setting, int value) { editor->showSetting (setting, value); }
