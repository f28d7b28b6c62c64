#include "controls/SettingButton.h"

#include <cmath>
#include <cstdlib>

namespace
{
// One notch of a mouse wheel on Linux is 50/256; smaller, smooth deltas add up.
constexpr float wheelDeltaPerStep = 0.15f;
// A press that moves less than this is a click, not a drag.
constexpr int dragThreshold = 4;
} // namespace

SettingButton::SettingButton (const juce::String& name, SettingControl& c)
    : juce::ImageButton (name), control (c)
{
    setWantsKeyboardFocus (true);
}

SettingButton::~SettingButton() = default;

//==============================================================================
void SettingButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (isEnabled())
        juce::ImageButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    else
    {
        // The picture itself, darkened: the control stays where it is, plainly
        // out of use (the library's own disabled look fades it into the panel).
        const auto picture = getNormalImage();
        const auto area = getLocalBounds().toFloat();
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
        g.drawImage (picture, area, placement, false);
        g.setColour (disabledTint());
        g.drawImage (picture, area, placement, true);
    }

    if (focusRingShown && isEnabled())
    {
        // round around a knob, square around a switch plate
        const auto ring = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (juce::Colour (0xFFE9A23B));
        if (control.isKnob())
            g.drawEllipse (ring.withSizeKeepingCentre (ring.getHeight(), ring.getHeight()), 1.6f);
        else
            g.drawRoundedRectangle (ring, 4.0f, 1.6f);
    }
}

juce::String SettingButton::getTooltip()
{
    // Disabled, the value shown has not been read from the instrument.
    if (! isEnabled())
        return control.getSettingName();
    const auto position = currentPosition();
    return control.getSettingName() + ": "
           + (position.has_value() ? control.getValueName (*position)
                                   : "unknown value " + juce::String (control.getCurrentValue()));
}

//==============================================================================
std::optional<int> SettingButton::currentPosition() const
{
    const auto value = control.getCurrentValue();
    if (value < (std::uint32_t) control.getNumPositions())
        return (int) value;
    return std::nullopt;
}

int SettingButton::valueAtPlace (int place) const
{
    for (int value = 0; value < control.getNumPositions(); ++value)
        if (control.getTravelPlace (value) == place)
            return value;
    jassertfalse;
    return 0;
}

int SettingButton::valueAfterSteps (std::optional<int> fromValue, int steps) const
{
    const int last = control.getNumPositions() - 1;
    const int from = fromValue.has_value() ? control.getTravelPlace (*fromValue) : (steps > 0 ? -1 : last + 1);
    return valueAtPlace (juce::jlimit (0, last, from + steps));
}

void SettingButton::choose (int value)
{
    const auto position = currentPosition();
    if (position.has_value() && *position == value)
        return; // no change, no message
    control.chooseValue (value);
}

void SettingButton::step (int steps)
{
    choose (valueAfterSteps (currentPosition(), steps));
}

//==============================================================================
juce::PopupMenu SettingButton::createValueMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (control.getSettingName());
    const int count = control.getNumPositions();
    const auto current = currentPosition();
    for (int i = 0; i < count; ++i)
    {
        // a switch reads from the top down, a knob from its counter-clockwise end
        const int value = valueAtPlace (control.isKnob() ? i : count - 1 - i);
        menu.addItem (value + 1, control.getValueName (value), true, current.has_value() && *current == value);
    }
    return menu;
}

void SettingButton::showValueMenu()
{
    createValueMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [safeThis = juce::Component::SafePointer<SettingButton> (this)] (int result) {
                                         // the link may have gone while the menu was up
                                         if (safeThis != nullptr && safeThis->isEnabled() && result > 0)
                                             safeThis->choose (result - 1);
                                     });
}

//==============================================================================
void SettingButton::mouseDown (const juce::MouseEvent& e)
{
    menuClick = e.mods.isPopupMenu();
    if (menuClick)
    {
        if (isEnabled())
            showValueMenu();
        return; // not a click: the Button never sees it
    }
    if (control.isKnob() && isEnabled())
        drag = Drag { currentPosition(), control.getCurrentValue(), false, -1 };
    juce::ImageButton::mouseDown (e);
}

void SettingButton::mouseDrag (const juce::MouseEvent& e)
{
    if (menuClick)
        return;
    if (drag.has_value() && ! drag->moving && std::abs (e.getDistanceFromDragStartY()) >= dragThreshold)
        drag->moving = true;
    if (! drag.has_value() || ! drag->moving)
    {
        juce::ImageButton::mouseDrag (e);
        return;
    }
    // upwards turns clockwise
    const int steps = -e.getDistanceFromDragStartY() / dragPixelsPerStep;
    const int value = steps == 0 && ! drag->startValue.has_value() ? -1 : valueAfterSteps (drag->startValue, steps);
    if (value >= 0 && value != drag->shownValue)
    {
        drag->shownValue = value;
        control.showValue (value);
    }
}

void SettingButton::mouseUp (const juce::MouseEvent& e)
{
    if (menuClick)
    {
        menuClick = false;
        return;
    }
    if (drag.has_value() && drag->moving)
    {
        setState (isMouseOver() ? buttonOver : buttonNormal);
        endDrag (true);
        return;
    }
    drag.reset();
    juce::ImageButton::mouseUp (e); // a click: the panel steps the control
}

void SettingButton::endDrag (bool send)
{
    if (! drag.has_value())
        return;
    const auto ended = *drag;
    drag.reset();
    if (! ended.moving || ended.shownValue < 0)
        return;
    if (! send || ! isEnabled())
    {
        control.showValue ((int) ended.startRawValue); // put back what the instrument holds
        return;
    }
    if (ended.startValue != std::optional<int> (ended.shownValue))
        control.chooseValue (ended.shownValue); // the one message of the whole drag
}

void SettingButton::enablementChanged()
{
    juce::ImageButton::enablementChanged();
    if (! isEnabled())
        endDrag (false);
}

void SettingButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! control.isKnob())
    {
        juce::ImageButton::mouseWheelMove (e, wheel);
        return;
    }
    if (! isEnabled() || drag.has_value())
        return;
    wheelTravel += wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (std::abs (wheelTravel) < wheelDeltaPerStep)
        return;
    const int steps = wheelTravel > 0.0f ? 1 : -1; // one position per notch, however fast it turns
    wheelTravel = 0.0f;
    step (steps);
}

//==============================================================================
bool SettingButton::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    const bool up = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey);
    const bool down = key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey);
    if (! up && ! down)
        return juce::ImageButton::keyPressed (key);
    if (! focusRingShown)
    {
        focusRingShown = true; // working from the keyboard now: show where
        repaint();
    }
    step (up ? 1 : -1);
    return true;
}

void SettingButton::focusGained (FocusChangeType cause)
{
    // A click gives focus too, but the ring is for finding one's way by keyboard.
    focusRingShown = cause == focusChangedByTabKey;
    repaint();
    juce::ImageButton::focusGained (cause);
}

void SettingButton::takeFocusFromKeyboard()
{
    grabKeyboardFocus();
    if (hasKeyboardFocus (false))
    {
        focusRingShown = true;
        repaint();
    }
}

void SettingButton::focusLost (FocusChangeType cause)
{
    focusRingShown = false;
    repaint();
    juce::ImageButton::focusLost (cause);
}
