#pragma once

#include "Dialogs.h"

#include <cstdio>

// The boxes of the window program as lines of text, for the command-line tool.
// Reports are written as "Title: message". A question is answered yes when the
// user said so beforehand (--yes), else asked on the terminal; with neither,
// it is refused (the cautious answer) and says why.
class ConsoleDialogs : public Dialogs
{
public:
    // `input` is read only when `interactive`; everything is written to `output`.
    ConsoleDialogs (bool assumeYes, bool interactive, std::FILE* input = stdin, std::FILE* output = stderr);

    // Whether questions can be asked: the standard input is a terminal.
    static bool standardInputIsTerminal();

    // A question went unanswered because no one could be asked.
    bool hasRefusedQuestion() const { return refusedQuestion; }

    void showMessage (DialogIcon, const juce::String& title, const juce::String& message) override;
    bool showOkCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    Answer showYesNoCancel (DialogIcon, const juce::String& title, const juce::String& message) override;
    // Names typed are taken relative to chooserStartFolder().
    juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, ChooserKind, const juce::String& patterns) override;
    juce::File chooseFolder (const juce::String& title, ChooserKind) override;
    juce::File chooseFileToSave (const juce::String& title, ChooserKind, const juce::String& proposedName,
                                 const juce::String& patterns) override;
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override;

private:
    enum class Reply { yes, no, cancel };

    // Shows the question and gets its answer: --yes, the terminal, or a refusal
    // (cancel). `choices` is the prompt's tail, e.g. "[y/N]".
    Reply ask (const juce::String& title, const juce::String& message, const char* choices, bool withNo);
    // One line from the terminal without its line end; false at the end of input.
    bool readLine (juce::String& line);
    void refuse();
    void write (const juce::String& text);

    const bool assumeYes, interactive;
    std::FILE* input;
    std::FILE* output;
    bool refusedQuestion = false;
};
