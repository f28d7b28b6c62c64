#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestInstance.h"
#include "XDisplayAtoms.h"

// The test thread is the message thread, as the program's main thread is:
// runDispatchLoopUntil and modal loops work here as they do in the program.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    x_display::internWindowManagerAtoms();
    x_display::ignoreXErrorsAsTheProgramDoes();
    test_instance::giveStartedProgramsAnIdentityOfTheirOwn();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
