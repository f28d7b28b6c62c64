#pragma once

#include <juce_events/juce_events.h>

class Session;

// Watches the MIDI port lists for the instrument coming and going. New
// outputs (the instrument plugged in, switched on, back from its boot loader)
// are searched, and only they: the session connects without a click. The
// link's ports vanishing closes the link, and the window says "NOT
// Connected". JUCE 7.0.5 tells nothing of devices coming and going, so the
// lists are read: once a second, and at once when the connected instrument
// falls silent, as it does when it is unplugged (silence alone closes nothing).
// An unchanged list asks nothing. While an exchange, an action or a box is
// under way nothing is done: the next look after it sees the change.
class PortWatcher : private juce::Timer
{
public:
    explicit PortWatcher (Session& session);
    ~PortWatcher() override;

    void start();
    void stop();

    static constexpr int listingIntervalMs = 1000;

private:
    void timerCallback() override;
    void look();

    Session& session;
    juce::StringArray seenOutputs; // as the last look or search saw them
    int seenSearches = -1;
    juce::uint32 lastLook = 0;
    bool lookedInSilence = false;
};
