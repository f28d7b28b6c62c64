#pragma once

#include <juce_core/juce_core.h>

// The tool's one progress bar, on the standard error: on a terminal a bar
// redrawn in place ("Title: [#####-----] detail"), ended by a line break when
// it goes; elsewhere (a pipe, a file, a test) plain lines that a reader can
// follow.
class ConsoleProgress
{
public:
    explicit ConsoleProgress (juce::String title);
    ~ConsoleProgress();

    bool isTerminal() const noexcept { return terminal; }

    // On a terminal: the bar filled to done / total, then `detail`.
    void redraw (int done, int total, const juce::String& detail);
    // Elsewhere: one line, "Title: text".
    void line (const juce::String& text);

private:
    const juce::String title;
    const bool terminal;
    bool drawn = false;
};
