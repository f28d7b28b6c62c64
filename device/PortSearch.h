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

struct PortLookup
{
    std::optional<PortPair> pair;
    // A part of a name found in the names of several outputs: those outputs,
    // each as its number and its name in quotes.
    juce::StringArray ambiguous;
};

// The pair a user names: an output by its number in the list of outputs, its
// name, its address (ALSA's client:port) or a part of its name, in any case,
// that no other output's name holds; and the input at the same address, else
// the input of the same name (the n-th output of a name goes with the n-th
// input of that name). No pair when there is no such output or input.
PortLookup findPortPair (const juce::String& port);
} // namespace HWDetector
