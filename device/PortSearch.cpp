/*
 * Matches MIDI ports by name, rank and address, and asks one named pair directly. findPortPair
 * turns the user's text into an output, then pairs it with an input by address or by name and
 * rank. rankOfName and indexOfName carry the rule that the n-th port of a name matches the n-th of
 * that name in another list, which unknownPorts also uses. askPortPair sends one Identity Request
 * and records the outcome in DeviceState.
 */
#include "PortSearch.h"

#include "Detection.h"
#include "DeviceState.h"
#include "Diagnostics.h"
#include "Timing.h"
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"

namespace HWDetector
{
void askPortPair (int inputIndex, int outputIndex)
{
    auto& state = deviceState();
    // Cleared first so every failing path leaves nothing found.
    state.instrumentFound = false;
    MidiCallback replies;
    // input is declared after replies, so it is destroyed first and its thread never calls a
    // destroyed MidiCallback.
    auto input = midiPorts().openInput (inputIndex, &replies);
    if (input == nullptr)
    {
        diagnose ("Unable to open " + juce::String (inputIndex) + " ");
        return;
    }
    input->start();
    if (auto output = midiPorts().openOutput (outputIndex))
    {
        sendIdentityRequest (*output);
        // The same wait as one detection try; only the first accepted reply on this input counts.
        const int waitMs = DetectionRun::slicesPerTry * linkTiming().detectionSleep;
        if (const auto reply = replies.waitForAccepted (input.get(), 0, waitMs))
        {
            state.storeFirmwareVersion (reply->version.data());
            state.inputDeviceIndex = inputIndex;
            state.outputDeviceIndex = outputIndex;
            state.instrumentFound = true;
        }
    }
    input->stop();
}

PortLookup findPortPair (const juce::String& port)
{
    auto& ports = midiPorts();
    const auto inputNames = ports.getInputNames(), outputNames = ports.getOutputNames();
    const auto inputAddresses = ports.getInputAddresses(), outputAddresses = ports.getOutputAddresses();
    PortLookup lookup;
    if (port.isEmpty())
        return lookup;

    int output = -1;
    // A decimal number is only an output index: out of range it gives no output, with no fallback
    // to names.
    if (const auto number = decimalNumber (port))
        output = *number < outputNames.size() ? *number : -1;
    else if ((output = outputNames.indexOf (port)) < 0 && (output = outputAddresses.indexOf (port)) < 0)
    {
        juce::Array<int> holding;
        for (int i = 0; i < outputNames.size(); ++i)
            if (outputNames[i].containsIgnoreCase (port))
                holding.add (i);
        if (holding.size() == 1)
            output = holding[0];
        else
            for (auto i : holding)
                lookup.ambiguous.add (juce::String (i) + " \"" + outputNames[i] + "\"");
    }
    if (output < 0)
        return lookup;

    const auto address = outputAddresses[output];
    // An empty address skips the address match; then the second output named X pairs with the
    // second input named X.
    int input = address.isNotEmpty() ? inputAddresses.indexOf (address) : -1;
    if (input < 0)
        input = indexOfName (inputNames, outputNames[output], rankOfName (outputNames, output));
    if (input >= 0)
        lookup.pair = PortPair { input, output };
    return lookup;
}

int rankOfName (const juce::StringArray& names, int index)
{
    int rank = 0;
    for (int i = 0; i < index; ++i)
        rank += names[i] == names[index] ? 1 : 0;
    return rank;
}

int indexOfName (const juce::StringArray& names, const juce::String& name, int rank)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name && rank-- == 0)
            return i;
    return -1;
}

std::vector<int> unknownPorts (const juce::StringArray& known, const juce::StringArray& names)
{
    std::vector<int> unknown;
    for (int i = 0; i < names.size(); ++i)
        if (indexOfName (known, names[i], rankOfName (names, i)) < 0)
            unknown.push_back (i);
    return unknown;
}
} // namespace HWDetector
