#include "PortSearch.h"

#include "Detection.h"
#include "DeviceState.h"
#include "Diagnostics.h"
#include "Timing.h"

namespace HWDetector
{
void askPortPair (int inputIndex, int outputIndex)
{
    auto& state = deviceState();
    state.instrumentFound = false;
    MidiCallback replies;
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

std::optional<PortPair> findPortPair (const juce::String& nameOrIndex)
{
    auto& ports = midiPorts();
    const auto inputNames = ports.getInputNames();
    const auto outputNames = ports.getOutputNames();

    int output = -1;
    if (nameOrIndex.isNotEmpty() && nameOrIndex.length() < 6 && nameOrIndex.containsOnly ("0123456789"))
        output = nameOrIndex.getIntValue() < outputNames.size() ? nameOrIndex.getIntValue() : -1;
    else
        output = outputNames.indexOf (nameOrIndex);
    if (output < 0)
        return std::nullopt;

    const int input = indexOfName (inputNames, outputNames[output], rankOfName (outputNames, output));
    if (input < 0)
        return std::nullopt;
    return PortPair { input, output };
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
