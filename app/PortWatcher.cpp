/*
 * Polls the MIDI port lists on a 100 ms timer, acting only while the session is idle and no modal
 * component is up. A look runs every listingIntervalMs, or at once when the connected link first
 * falls silent; each compares the outputs with those last seen, closing the link whose ports
 * vanished or connecting through new outputs.
 */
#include "app/PortWatcher.h"

#include "app/Session.h"
#include "device/DeviceState.h"
#include "device/PortSearch.h"
#include "platform/MidiPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// How often the instrument's silence is looked at: a flag, no listing.
constexpr int tickMs = 100;
} // namespace

PortWatcher::PortWatcher (Session& s) : session (s) {}

PortWatcher::~PortWatcher()
{
    stopTimer();
}

void PortWatcher::start()
{
    lastLook = juce::Time::getMillisecondCounter();
    startTimer (tickMs);
}

void PortWatcher::stop()
{
    stopTimer();
}

void PortWatcher::timerCallback()
{
    if (! session.isIdle() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const bool silent = session.isConnected() && ! session.getLink().isAlive (now);
    if (! silent)
        lookedInSilence = false;
    // Unsigned subtraction survives the counter wrapping: lastLook 4294967000 and now 704 give
    // 1000, so a look runs.
    if (now - lastLook >= (juce::uint32) listingIntervalMs || (silent && ! lookedInSilence))
    {
        lookedInSilence = silent;
        lastLook = now;
        look();
    }
}

void PortWatcher::look()
{
    auto& ports = midiPorts();
    const auto outputs = ports.getOutputNames();

    // A search since the last look saw the lists as they were when it began.
    const auto& state = deviceState();
    if (state.searches != seenSearches)
    {
        seenSearches = state.searches;
        seenOutputs = state.searchedOutputs;
    }
    // Copied before seenOutputs is replaced, so new ports are judged against the previous list.
    const auto known = seenOutputs;
    seenOutputs = outputs;

    if (session.isConnected())
    {
        auto& link = session.getLink();
        if (! outputs.contains (link.getOutputName()) || ! ports.getInputNames().contains (link.getInputName()))
            session.disconnect();
        return;
    }
    if (! HWDetector::unknownPorts (known, outputs).empty())
        session.connectToNewPorts (known);
}
