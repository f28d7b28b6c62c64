#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Tells the running instance of the program that another one was started.
// JUCE's own guard takes its inter-process lock on Linux but never tells the
// running instance (its broadcast is empty there), so the hand-over is ours.
// Linux: the running instance listens on an abstract Unix socket named after
// the program and the user. Windows: on a named pipe named after the program,
// the user and the user's session (JUCE's lock there is one for the whole
// computer). A second start connects and sends its command line.
class SingleInstanceChannel
{
public:
    explicit SingleInstanceChannel (const juce::String& programName);
    ~SingleInstanceChannel();

    // On Windows JUCE's own guard is one lock for the whole computer (a
    // second user could not start the program): there the program lets it
    // go, and a start that cannot listen is the later one. On Linux JUCE's
    // lock guards and the channel only tells.
#if JUCE_WINDOWS
    static constexpr bool replacesJuceGuard = true;
#else
    static constexpr bool replacesJuceGuard = false;
#endif

    // The running instance: receives each later start's message on a thread
    // of its own. False when another instance already listens.
    bool listen (std::function<void (const juce::String&)> onMessage);

    // A later start: true when a running instance took the message.
    bool sendToRunningInstance (const juce::String& message) const;

private:
    void acceptLoop();

#if JUCE_WINDOWS
    std::wstring pipeName;
    void* pipe = nullptr;        // the pipe's HANDLE
    void* stopEvent = nullptr;   // set to end the listening thread
#else
    std::string address; // abstract socket name, without the leading zero byte
    int listeningSocket = -1;
#endif
    std::atomic<bool> stopping { false };
    std::function<void (const juce::String&)> handler;
    std::thread thread;
};
