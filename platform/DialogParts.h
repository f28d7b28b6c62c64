#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The windows of the window program's dialogs, with the keys of a desktop:
// Return presses the button that has the keyboard focus (the first one when
// the window opens), Tab moves the focus and an outline in the look's focus
// colour shows where it is; Escape and the window manager's close give the
// cautious answer, 0. No other key answers: a letter typed by a hand that did
// not see the window appear takes nothing.

// A message box: a title, a message, an icon, and its buttons with their answers.
class AnswerBox : public juce::AlertWindow
{
public:
    using Buttons = std::vector<std::pair<juce::String, int>>;

    // Return takes the button of `defaultAnswer` while the focus is on no
    // button (in a field of the box).
    AnswerBox (juce::MessageBoxIconType, const juce::String& title, const juce::String& message, const Buttons&,
               int defaultAnswer);

    bool keyPressed (const juce::KeyPress&) override;
    void paintOverChildren (juce::Graphics&) override;
    void focusOfChildComponentChanged (FocusChangeType) override { repaint(); }

private:
    juce::String defaultButton;
};

// What the name dialog of copy and rename holds: a prompt, the name field with
// the name selected (typing replaces it), OK and Cancel. Return in the field
// is OK and Escape is Cancel. OK is greyed while the name is blank.
class NameForm : public juce::Component
{
public:
    // How the dialog ends: OK, or every way of cancelling (Cancel, Escape, the
    // window's close button, the program closing).
    enum Result { cancelled = 0, accepted = 1 };

    NameForm (const juce::String& prompt, const juce::String& name);

    juce::String getTypedName() const { return field.getText(); }

    juce::Label& getPrompt() noexcept { return prompt; }
    juce::TextEditor& getField() noexcept { return field; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void resized() override;
    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics&) override;
    void focusOfChildComponentChanged (FocusChangeType) override { repaint(); }

private:
    void finish (Result);

    juce::Label prompt;
    juce::TextEditor field;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
};
