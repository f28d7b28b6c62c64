#pragma once

// A running instance of the single-instance channel as the tests drive it,
// on every system: the messages it is handed arrive on the channel's thread.
#include "platform/SingleInstance.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace single_instance_test
{
// A program name of this test process's own: no other process, a test or a
// program, shares its channels.
inline const juce::String& program()
{
    static const juce::String name = "Quarzwell Test " + juce::Uuid().toString().substring (0, 8);
    return name;
}

// The messages a running instance was handed, as its channel's thread delivers them.
struct Received
{
    void add (const juce::String& message)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.add (message);
        arrived.notify_all();
    }

    bool waitFor (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return arrived.wait_for (lock, std::chrono::seconds (30), [&] { return messages.size() >= count; });
    }

    juce::StringArray all()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    juce::StringArray messages;
};

// The running instance of an identity, listening.
struct RunningInstance
{
    explicit RunningInstance (const juce::String& identity = "tests") : channel (program(), identity)
    {
        start = channel.claimOrHandOver ("first");
        channel.startListening ([this] (const juce::String& m) { received.add (m); });
    }

    SingleInstanceChannel channel;
    SingleInstanceChannel::Start start;
    Received received;
};

inline SingleInstanceChannel::Start startWith (const juce::String& message, const juce::String& identity = "tests")
{
    SingleInstanceChannel later (program(), identity);
    return later.claimOrHandOver (message);
}

} // namespace single_instance_test
