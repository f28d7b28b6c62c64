#pragma once

#include "controls/SlideSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The slide-switch panels. Each panel is a Component and a Button::Listener;
// each switch is a SlideSwitch bound to its setting, so the click and setter
// steps live in one place. A click hands the setting and the number to the
// panel's SettingListener.

// The common body of the five single-switch panels.
class GUISingleSwitchPanel : public juce::Component,
                             public juce::Button::Listener
{
public:
    ~GUISingleSwitchPanel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    std::uint8_t getValue() const noexcept { return mSwitch.getValue(); }
    BoundControl& getControl() noexcept { return mSwitch; }
    SettingButton& getSwitchButton() noexcept { return mSwitch.getButton(); }

protected:
    // switchBounds empty: the switch fills the panel
    GUISingleSwitchPanel (const SwitchDescription& description, int width, int height,
                          juce::Rectangle<int> switchBounds = {});

    void showPosition (std::uint8_t value) { mSwitch.setValue (value); }

    SlideSwitch mSwitch;

private:
    juce::Rectangle<int> mSwitchBounds;

    JUCE_DECLARE_NON_COPYABLE (GUISingleSwitchPanel)
};

class GUIVelocitySelector : public GUISingleSwitchPanel
{
public:
    GUIVelocitySelector();
    void setValue (int value) { showPosition (static_cast<std::uint8_t> (value)); }
};

class GUIAftertouchSelector : public GUISingleSwitchPanel
{
public:
    GUIAftertouchSelector();
    void setValue (int value) { showPosition (static_cast<std::uint8_t> (value)); }
};

class GUIInputGain : public GUISingleSwitchPanel
{
public:
    GUIInputGain();
    void setValue (int value) { showPosition (static_cast<std::uint8_t> (value)); }
};

class GUILFO : public GUISingleSwitchPanel
{
public:
    GUILFO();
    void setValue (bool on) { showPosition (on ? 1 : 0); }
};

class GUIArpHold : public GUISingleSwitchPanel
{
public:
    GUIArpHold();
    void setValue (bool on) { showPosition (on ? 1 : 0); }
};

// Two switches: note priority (M, three positions) and envelope legato mode (L, two).
class GUIKeyboard : public juce::Component,
                    public juce::Button::Listener
{
public:
    GUIKeyboard();
    ~GUIKeyboard() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void setMKey (int value) { mMKeySwitch.setValue (static_cast<std::uint8_t> (value)); }
    void setLKey (bool on) { mLKeySwitch.setValue (on ? 1 : 0); }

    std::uint8_t getMKeyValue() const noexcept { return mMKeySwitch.getValue(); }
    std::uint8_t getLKeyValue() const noexcept { return mLKeySwitch.getValue(); }
    SettingButton& getMKeyButton() noexcept { return mMKeySwitch.getButton(); }
    SettingButton& getLKeyButton() noexcept { return mLKeySwitch.getButton(); }
    BoundControl& getMKeyControl() noexcept { return mMKeySwitch; }
    BoundControl& getLKeyControl() noexcept { return mLKeySwitch; }

private:
    SlideSwitch mMKeySwitch;
    SlideSwitch mLKeySwitch;

    JUCE_DECLARE_NON_COPYABLE (GUIKeyboard)
};
