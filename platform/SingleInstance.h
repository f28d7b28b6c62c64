#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// One running instance of the program per user and instance identity. The
// running instance listens on an abstract Unix socket named after the
// program, the user id and the identity; a later start connects, hands over
// its command line and quits before it opens anything. Nothing lies in a
// shared folder, so whatever another user ran before stops no one; and as
// anyone may bind or connect to an abstract name, both ends check the other's
// user id (SO_PEERCRED): a socket of another user neither stops the program
// nor receives its command line, and its messages are not read.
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

    // The abstract socket name (without its leading zero byte) claimed first;
    // when another user holds it, the next of a few alternatives is taken.
    std::string firstAddress() const { return addressFor (0); }

private:
    std::string addressFor (int alternative) const;
    void acceptLoop();

    std::string baseName;
    int listeningSocket = -1;
    std::atomic<bool> stopping { false };
    std::function<void (const juce::String&)> handler;
    std::thread thread;
};
