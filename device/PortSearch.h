#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Searches for the instrument that fill DeviceState as a detection run does,
// for callers that must not spend a second on every silent port (the
// command-line tool). The window program keeps its one-by-one run.
namespace HWDetector
{
// The Identity Request goes out on every output at once; the input on which
// a matching reply arrives is then paired with the output that answers one
// more request there (an output of the same name is asked first). A late
// reply to the first round is never taken for the pair.
void searchAllOutputsAtOnce();

// Asks one port pair only, without a search.
void askPortPair (int inputIndex, int outputIndex);

struct PortPair
{
    int input = -1, output = -1;
};

// The pair a user names: an output by its name or by its index in the list of
// outputs, and the input of the same name (the n-th output of a name goes with
// the n-th input of that name). Nothing when there is no such pair.
std::optional<PortPair> findPortPair (const juce::String& nameOrIndex);
} // namespace HWDetector
