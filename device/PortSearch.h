#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Ports by name: the pair a user names for the command-line tool, asked
// without a search, and the names a search or a watcher compares.
namespace HWDetector
{
// Asks one port pair only, without a search; fills DeviceState as a search does.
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

// The position of entry `index` among the entries of `names` that carry its name.
int rankOfName (const juce::StringArray& names, int index);
// The entry of `names` that is the `rank`-th to carry `name`; -1 when there is none.
int indexOfName (const juce::StringArray& names, const juce::String& name, int rank);

// The indices of the entries of `names` that `known` does not hold: a name
// listed n times in `known` covers its first n entries in `names`.
std::vector<int> unknownPorts (const juce::StringArray& known, const juce::StringArray& names);
} // namespace HWDetector
