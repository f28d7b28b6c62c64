#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

// What a setting button asks of the control that owns it: a slide switch or a
// channel knob, each with the positions 0 .. N - 1.
class SettingControl
{
public:
    virtual ~SettingControl() = default;

    virtual juce::String getSettingName() const = 0;       // as the panel prints it: "Receive Channel"
    virtual int getNumPositions() const = 0;
    virtual juce::String getValueName (int value) const = 0; // "Channel 5", "All", "High", "Curve 2"
    // Where a value lies along the control's travel: 0 at the bottom of a
    // switch or the counter-clockwise end of a knob, N - 1 at the other end.
    virtual int getTravelPlace (int value) const = 0;
    virtual std::uint32_t getCurrentValue() const = 0; // may lie outside 0 .. N - 1
    virtual bool isKnob() const = 0;

    // The setter's path: the value shown, no message.
    virtual void showValue (int value) = 0;
    // The value shown and sent as the control's one action message.
    virtual void chooseValue (int value) = 0;
};

// The button of one setting control. A left click steps the control through
// the panel's Button::Listener, as for any image button. Besides:
// - a right-click opens a menu of the control's values by name, to choose one;
// - with keyboard focus (shown by a ring) the arrow keys step it either way,
//   up and right towards the top or clockwise, down and left back;
// - a knob turns with the mouse wheel, one position per notch, and with a
//   vertical drag, whose end sends the one value reached;
// - its tooltip names the setting and its value;
// - while disabled it shows its picture dimmed and takes none of this.
// Steps stop at the ends of the travel, as a real switch or knob does. Every
// change sends exactly one action message; a step that changes nothing sends none.
class SettingButton : public juce::ImageButton
{
public:
    SettingButton (const juce::String& name, SettingControl& control);
    ~SettingButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::String getTooltip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void enablementChanged() override;

    // The menu of values, in the order the panel shows them (a switch from the
    // top down, a knob from its counter-clockwise end); each item's id is its value + 1.
    juce::PopupMenu createValueMenu() const;
    bool isShowingFocusRing() const noexcept { return focusRingShown; }
    // Takes the keyboard focus as Tab gives it: with the ring.
    void takeFocusFromKeyboard();

    static constexpr int dragPixelsPerStep = 8;
    // Drawn over the picture while disabled.
    static juce::Colour disabledTint() { return juce::Colour (0xFF141417).withAlpha (0.62f); }

private:
    // The value one or more steps along the travel from the current value; an
    // unknown value enters the travel at the end the step comes from.
    int valueAfterSteps (std::optional<int> fromValue, int steps) const;
    int valueAtPlace (int place) const;
    std::optional<int> currentPosition() const;
    void step (int steps);
    void choose (int value);
    void showValueMenu();
    void endDrag (bool send);

    SettingControl& control;
    bool focusRingShown = false;
    float wheelTravel = 0.0f;

    struct Drag
    {
        std::optional<int> startValue;
        std::uint32_t startRawValue = 0;
        bool moving = false;
        int shownValue = -1;
    };
    std::optional<Drag> drag;
    bool menuClick = false;

    JUCE_DECLARE_NON_COPYABLE (SettingButton)
};
