#include "DialogParts.h"

namespace
{
// An outline around the child button that has the keyboard focus, if one has.
void outlineFocusedButton (juce::Component& parent, juce::Graphics& g)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr && child->hasKeyboardFocus (false))
        {
            g.setColour (parent.findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRoundedRectangle (child->getBounds().toFloat().expanded (2.0f), 5.0f, 2.0f);
        }
}
} // namespace

AnswerBox::AnswerBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const Buttons& answers, int defaultAnswer)
    : juce::AlertWindow (title, message, icon)
{
    for (const auto& [label, answer] : answers)
    {
        addButton (label, answer);
        if (answer == defaultAnswer)
            defaultButton = label;
    }
}

bool AnswerBox::keyPressed (const juce::KeyPress& key)
{
    // A focused button takes Return itself; here it comes from elsewhere.
    if (key.isKeyCode (juce::KeyPress::returnKey) && defaultButton.isNotEmpty())
    {
        triggerButtonClick (defaultButton);
        return true;
    }
    return juce::AlertWindow::keyPressed (key); // Escape
}

void AnswerBox::paintOverChildren (juce::Graphics& g)
{
    outlineFocusedButton (*this, g);
}
