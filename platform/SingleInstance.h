#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// One running instance of the program per user and instance identity. The
// running instance listens on a name made of the program, the user and the
// identity; a later start connects, hands over its command line and quits
// before it opens anything. Nothing lies in a shared folder, so whatever
// another user ran before stops no one; and as anyone may take such a name,
// both ends make sure of the other's user: a name held by another user
// neither stops the program nor receives its command line, and its messages
// are not read.
// Linux: an abstract Unix socket named after the user id, the peer's user
// id checked (SO_PEERCRED). Windows: a named pipe named after the user's
// session and security id (pipe names are one namespace for the computer);
// only the user and the computer's administrators may write to it, and a
// later start checks the user of the process that holds it.
class SingleInstanceChannel
{
public:
    // The variable that gives the instance identity: programs of one user
    // with different identities are separate instances (the tests run theirs
    // beside a musician's open program). Unset or empty: the default.
    static constexpr const char* identityVariable = "QUARZWELL_INSTANCE";
    // The identity that `identityVariable` names: true, or false with a
    // sentence that says what is wrong with its value.
    static bool identityFromEnvironment (juce::String& identity, juce::String& error);

    SingleInstanceChannel (const juce::String& programName, const juce::String& identity);
    ~SingleInstanceChannel();

    enum class Start
    {
        first,      // this process is the running instance: call startListening
        handedOver, // another instance of this user took the message: quit now
        unguarded   // no channel could be had (the names held by others): run without one
    };
    // Before the program opens a window or a port.
    Start claimOrHandOver (const juce::String& message);

    // The running instance: each later start's message reaches `onMessage`
    // on a thread of the channel's own. Starts that came meanwhile wait in
    // the socket's queue until then.
    void startListening (std::function<void (const juce::String&)> onMessage);
    // Stops listening and gives the name up (a later start then runs).
    void stop();

    // The name claimed first (Linux: the abstract socket name without its
    // leading zero byte; Windows: the pipe's path); when another user holds
    // it, the next of a few alternatives is taken.
    std::string firstAddress() const { return addressFor (0); }

private:
    std::string addressFor (int alternative) const;
    void acceptLoop();

    std::string baseName;
#if JUCE_WINDOWS
    void* pipe = nullptr;      // the pipe's HANDLE, once claimed
    void* stopEvent = nullptr; // set to end the listening thread
#else
    int listeningSocket = -1;
#endif
    std::atomic<bool> stopping { false };
    std::function<void (const juce::String&)> handler;
    std::thread thread;
};
