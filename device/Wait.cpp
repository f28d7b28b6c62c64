/*
 * Each pass runs the message loop for one slice, or sleeps for it once the loop has stopped,
 * before asking done.
 */
#include "device/Wait.h"

#include <juce_events/juce_events.h>

bool waitInMessageLoop (int sliceMs, int slices, const std::function<bool()>& done)
{
    auto* messageManager = juce::MessageManager::getInstance();
    for (int pass = 0; pass < slices; ++pass)
    {
        if (! messageManager->runDispatchLoopUntil (sliceMs))
            juce::Thread::sleep (sliceMs);
        if (done())
            return true;
    }
    return false;
}

void pauseInMessageLoop (int ms)
{
    // done never holds, so the pause ends only after its one slice.
    waitInMessageLoop (ms, 1, [] { return false; });
}
