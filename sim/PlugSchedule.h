#pragma once

#include "SimulatorOptions.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The simulated instrument plugged in and pulled out at the times its options
// name (plug-in-after, unplug-after), counted from the construction. Plugged
// in at once, on the constructing thread, without plug-in-after; later ones
// on a thread of its own. Destruction cancels what has not happened yet and
// returns once nothing runs.
class PlugSchedule
{
public:
    PlugSchedule (const SimulatorOptions& options, std::function<void()> plugIn, std::function<void()> unplug);
    ~PlugSchedule();

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (PlugSchedule)
};
