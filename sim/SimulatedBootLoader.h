#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The faults that the simulated boot loader can play, switched on per test or
// by the simulator's option list.
struct BootLoaderOptions
{
    int lateStart = 0;        // boot-late=N: its first N Identity Requests go unanswered (still starting)
    int stopAfter = -1;       // bl-stop-after=N: answers N messages, then nothing more
    int faultMessage = 1;     // bl-fault-chunk=C: the message the faults below aim at (0: start, k: chunk k)
    int sendAgain = 0;        // bl-send-again=N: asks N times for that message again (status FE)
    bool sendAgainEach = false; // bl-send-again-each: asks once again for every message (start and each chunk)
    int garbled = 0;          // bl-garbled=N: asks N times for that message again with a reply cut short (its groups missing)
    bool strayReplies = false; // bl-stray-replies: first answers it with another and with an older sequence number
    bool fdStatus = false;    // bl-fd: accepts with status FD, and answers the start message with no payload at all

    static bool handles (const juce::String& name);
    // One item of the list, `name=value` or `name`; false with a sentence naming the problem.
    static bool parse (const juce::String& item, BootLoaderOptions& options, juce::String& error);
    static juce::StringArray describe();
};

// What the boot loader holds while it runs.
struct BootLoaderState
{
    bool running = false;          // false until its first message after a (re)start
    int identityRequests = 0;
    int answers = 0;
    int sendAgainGiven = 0;
    int garbledGiven = 0;
    int lastAskedAgain = -1;       // the message bl-send-again-each asked for last
    bool strayGiven = false;
    int chunksTaken = 0;
    int lastChunkSequence = -1;    // a chunk sent again after it was taken is not stored twice
    std::vector<uint8_t> image;
    juce::String installProblem;   // why the last image was refused, if it was
};
