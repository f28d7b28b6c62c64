/*
 * Runs the plug-in and unplug actions at their option delays. When an action has no positive
 * delay, the constructor handles it at once: plug-in runs immediately and unplug is dropped. The
 * remaining actions are sorted by due time and run in order on one thread. That thread waits on
 * the condition variable until each action is due or the destructor sets cancelled.
 */
#include "PlugSchedule.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

PlugSchedule::PlugSchedule (const SimulatorOptions& options, std::function<void()> plugIn, std::function<void()> unplug)
{
    struct Event
    {
        int dueMs;
        std::function<void()> action;
    };
    std::vector<Event> events;
    if (options.plugInAfterMs > 0)
        events.push_back ({ options.plugInAfterMs, std::move (plugIn) });
    else
        plugIn();
    if (options.unplugAfterMs > 0)
        events.push_back ({ options.unplugAfterMs, std::move (unplug) });
    if (events.empty())
        return;
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.dueMs < b.dueMs; });

    const auto start = std::chrono::steady_clock::now();
    thread = std::thread ([this, start, events = std::move (events)] {
        for (auto& event : events)
        {
            std::unique_lock<std::mutex> lock (mutex);
            // True only once cancelled, which ends the thread. Actions run unlocked, so the
            // destructor can take the lock while one runs.
            if (wake.wait_until (lock, start + std::chrono::milliseconds (event.dueMs), [this] { return cancelled; }))
                return;
            lock.unlock();
            event.action();
        }
    });
}

PlugSchedule::~PlugSchedule()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        cancelled = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}
