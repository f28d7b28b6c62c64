/*
 * Builds the two dialog bodies of the window program. AnswerBox is an alert window whose buttons
 * map labels to answer numbers; NameForm is a prompt, a name field and OK/Cancel, laid out by
 * hand. Both draw an outline over whichever child button holds keyboard focus, and both repaint on
 * every focus change so the outline follows Tab. NameForm ends its dialog by calling
 * exitModalState on the enclosing DialogWindow with its Result.
 */
#include "DialogParts.h"

namespace
{
// An outline around the child button that has the keyboard focus, if one has.
void outlineFocusedButton (juce::Component& parent, juce::Graphics& g)
{
    // Called from paintOverChildren so the outline lies on top of the button; it is expanded by 2
    // px so it rings the button rather than covering its edge.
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
    // The default's label is kept for keyPressed. If several buttons share defaultAnswer, the last
    // one wins; with none, Return falls through to AlertWindow.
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
        // triggerButtonClick finds the button by its label.
        triggerButtonClick (defaultButton);
        return true;
    }
    return juce::AlertWindow::keyPressed (key); // Escape
}

void AnswerBox::paintOverChildren (juce::Graphics& g)
{
    outlineFocusedButton (*this, g);
}

//==============================================================================
namespace
{
// Pixel sizes shared by the constructor's setSize and resized(); they must stay in step or the
// buttons are clipped.
constexpr int margin = 16, promptHeight = 20, fieldHeight = 28, buttonWidth = 88, buttonHeight = 28, gap = 8;
} // namespace

NameForm::NameForm (const juce::String& promptText, const juce::String& name)
{
    prompt.setText (promptText, juce::dontSendNotification);
    prompt.setFont (juce::Font (14.0f));
    prompt.setBorderSize ({});
    addAndMakeVisible (prompt);

    field.setFont (juce::Font (16.0f));
    field.setIndents (6, 5);
    field.setText (name, false);
    field.selectAll();
    // The window's first focus goes here, then to OK and Cancel.
    field.setExplicitFocusOrder (1);
    okButton.setExplicitFocusOrder (2);
    cancelButton.setExplicitFocusOrder (3);
    field.onReturnKey = [this] {
        // Return does nothing while OK is greyed, so a blank name cannot be accepted from the
        // keyboard either.
        if (okButton.isEnabled())
            finish (accepted);
    };
    field.onEscapeKey = [this] { finish (cancelled); };
    field.onTextChange = [this] { okButton.setEnabled (field.getText().trim().isNotEmpty()); };
    // Called once by hand so OK starts greyed when the proposed name is blank; setText above was
    // told not to send a change message.
    field.onTextChange();
    addAndMakeVisible (field);

    okButton.onClick = [this] { finish (accepted); };
    cancelButton.onClick = [this] { finish (cancelled); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    // Wide enough for the whole name, within reason.
    const int fieldWidth = juce::jlimit (300, 560, field.getFont().getStringWidth (name) + 40);
    setSize (fieldWidth + 2 * margin, margin + promptHeight + 4 + fieldHeight + margin + buttonHeight + margin);
}

void NameForm::resized()
{
    auto area = getLocalBounds().reduced (margin);
    prompt.setBounds (area.removeFromTop (promptHeight));
    // A 4 px gap between prompt and field, matching the + 4 in the constructor's height.
    area.removeFromTop (4);
    field.setBounds (area.removeFromTop (fieldHeight));
    // The buttons sit at the bottom right with Cancel outermost; whatever height is left becomes
    // space below the field.
    auto buttons = area.removeFromBottom (buttonHeight);
    cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (gap);
    okButton.setBounds (buttons.removeFromRight (buttonWidth));
}

// Runs on each change of look, so the highlight follows the colour of the current look.
void NameForm::lookAndFeelChanged()
{
    // The selected name in the look's focus colour, plain to see on a dark field.
    field.setColour (juce::TextEditor::highlightColourId,
                     findColour (juce::TextEditor::focusedOutlineColourId).withAlpha (0.5f));
}

void NameForm::paintOverChildren (juce::Graphics& g)
{
    outlineFocusedButton (*this, g);
}

void NameForm::finish (Result result)
{
    // Does nothing while the form is not inside a DialogWindow; otherwise the result becomes the
    // modal return value.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
