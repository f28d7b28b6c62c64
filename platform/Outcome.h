#pragma once

#include <juce_core/juce_core.h>

// What an operation did, with the sentence that tells the user. Engines
// return it and never show it: the window program puts it in a box (the
// title is the box's), the tool writes the sentence on the standard error.
// A success may carry a sentence too ("The nine settings are saved in ...");
// an outcome with no sentence is told to nobody.
struct Outcome
{
    bool succeeded = true;
    juce::String title;
    juce::String sentence;

    static Outcome success (const juce::String& title = {}, const juce::String& sentence = {})
    {
        return { true, title, sentence };
    }
    static Outcome failure (const juce::String& title, const juce::String& sentence)
    {
        return { false, title, sentence };
    }

    explicit operator bool() const noexcept { return succeeded; }
    bool hasSentence() const noexcept { return sentence.isNotEmpty(); }
};
