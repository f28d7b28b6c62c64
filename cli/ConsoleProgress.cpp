/*
 * Progress goes to the standard error: redraw begins with a carriage return so each call
 * overwrites one terminal line, and marks it drawn so the destructor ends that line.
 */
#include "ConsoleProgress.h"

#include "platform/Console.h"

#include <cstdio>

ConsoleProgress::ConsoleProgress (juce::String t) : title (std::move (t)), terminal (console::isTerminal (stderr)) {}

ConsoleProgress::~ConsoleProgress()
{
    if (drawn)
        std::fputs ("\n", stderr);
}

void ConsoleProgress::redraw (int done, int total, const juce::String& detail)
{
    constexpr int width = 40;
    // With done 3 of total 8: 3 * 40 / 8 = 15 of 40 filled; total 0 fills none.
    const int filled = total > 0 ? juce::jlimit (0, width, done * width / total) : 0;
    std::fprintf (stderr, "\r%s: [%s%s] %s", title.toRawUTF8(), juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString ("-", width - filled).toRawUTF8(), detail.toRawUTF8());
    std::fflush (stderr);
    drawn = true;
}

void ConsoleProgress::line (const juce::String& text)
{
    std::fprintf (stderr, "%s: %s\n", title.toRawUTF8(), text.toRawUTF8());
    std::fflush (stderr);
}
