#include "platform/WineRepaints.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The test thread is the message thread, as the program's main thread is:
// runDispatchLoopUntil and modal loops work here as they do in the program.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Each line as it comes, for the log of a run that may be cut short.
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    // Ctrl-C and Ctrl-Break reach only processes that share a console: the
    // tests that send them to the tool need one, out of sight (the tool's
    // output still goes to the files the tests give it).
    if (AllocConsole()) // fails when the process has a console already
        ShowWindow (GetConsoleWindow(), SW_HIDE);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    keepRepaintsFlowing(); // as the program does: windows under Wine show what they draw
    return RUN_ALL_TESTS();
}
