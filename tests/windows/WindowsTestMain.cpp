#include "platform/WineRepaints.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The test thread is the message thread, as the program's main thread is:
// runDispatchLoopUntil and modal loops work here as they do in the program.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    keepRepaintsFlowing(); // as the program does: windows under Wine show what they draw
    return RUN_ALL_TESTS();
}
