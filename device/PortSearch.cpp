#include "PortSearch.h"

#include "Detection.h"
#include "DeviceState.h"
#include "Diagnostics.h"
#include "SysEx.h"
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace HWDetector
{
namespace
{
// As long as one try of a detection run waits for its reply.
constexpr int replyWaitMs = 1000;

// Collects the matching Identity Replies of every opened input.
class ReplyCollector final : public MidiInputPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override
    {
        if (! message.isSysEx() || message.getRawDataSize() < 17)
            return;
        const uint8_t* d = message.getRawData();
        if (d[4] != 0x02)
            return;
        // The detection run's diagnostic line, for every Identity Reply.
        diagnose ("Device family member2 : " + juce::String ((int) d[11]) + " !");
        const auto& state = deviceState();
        if (std::memcmp (d + 5, manufacturerId, 3) != 0 || d[8] != state.familyCode[0]
            || d[9] != state.familyCode[1] || d[10] != state.memberCode[0] || d[11] != state.memberCode[1]
            || (d[2] != expectedDeviceId && d[2] != 127))
            return;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            replies.push_back ({ source, { d[12], d[13], d[14], d[15] } });
        }
        arrived.signal();
    }

    struct Reply
    {
        MidiInputPort* input;
        std::array<uint8_t, 4> version;
    };

    // The first reply (from `only` when given) that comes within the wait.
    std::optional<Reply> waitForReply (MidiInputPort* only)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) replyWaitMs;
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                for (auto& reply : replies)
                    if (only == nullptr || reply.input == only)
                        return reply;
            }
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return std::nullopt;
            arrived.wait ((int) (deadline - now));
        }
    }

    void forget()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replies.clear();
        arrived.reset();
    }

private:
    std::mutex mutex;
    std::vector<Reply> replies;
    juce::WaitableEvent arrived;
};

struct OpenedInput
{
    int deviceIndex;
    std::unique_ptr<MidiInputPort> port;
};

// Opens the inputs, writing the detection's diagnostic line for each that won't open.
std::vector<OpenedInput> openInputs (const std::vector<int>& indices, ReplyCollector& collector)
{
    std::vector<OpenedInput> opened;
    for (int n : indices)
    {
        if (auto input = midiPorts().openInput (n, &collector))
        {
            input->start();
            opened.push_back ({ n, std::move (input) });
        }
        else
        {
            diagnose ("Unable to open " + juce::String (n) + " ");
        }
    }
    return opened;
}

void closeInputs (std::vector<OpenedInput>& inputs)
{
    for (auto& input : inputs)
        input.port->stop();
    inputs.clear();
}

void found (int inputIndex, int outputIndex, const std::array<uint8_t, 4>& version)
{
    auto& state = deviceState();
    state.storeFirmwareVersion (version.data());
    state.inputDeviceIndex = inputIndex;
    state.outputDeviceIndex = outputIndex;
    state.instrumentFound = true;
}

// One request on one output, answered on one input.
bool confirm (int outputIndex, MidiInputPort& input, ReplyCollector& collector, std::array<uint8_t, 4>& version)
{
    auto output = midiPorts().openOutput (outputIndex);
    if (output == nullptr)
        return false;
    collector.forget();
    sendIdentityRequest (*output);
    const auto reply = collector.waitForReply (&input);
    if (reply)
        version = reply->version;
    return reply.has_value();
}

// The position of `index` among the entries of `names` that carry its name.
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
} // namespace

void searchAllOutputsAtOnce()
{
    auto& state = deviceState();
    state.instrumentFound = false;
    auto& ports = midiPorts();
    const auto inputNames = ports.getInputNames();
    const auto outputNames = ports.getOutputNames();

    ReplyCollector collector;
    std::vector<int> allInputs;
    for (int n = 0; n < inputNames.size(); ++n)
        allInputs.push_back (n);
    auto inputs = openInputs (allInputs, collector);
    if (inputs.empty())
        return;

    {
        std::vector<std::unique_ptr<MidiOutputPort>> outputs;
        for (int i = 0; i < outputNames.size(); ++i)
            if (auto output = ports.openOutput (i))
                outputs.push_back (std::move (output));
        for (auto& output : outputs)
            sendIdentityRequest (*output);
        // Kept open through the wait: closing a port may drop what it has not sent yet.
        const auto first = collector.waitForReply (nullptr);
        if (! first)
            return closeInputs (inputs);

        for (auto& input : inputs)
            if (input.port.get() == first->input)
                std::swap (input, inputs.front());
    }

    // The input that answered; its outputs to confirm, one of its own name first.
    auto& answering = inputs.front();
    std::vector<int> candidates;
    const int sameName = indexOfName (outputNames, inputNames[answering.deviceIndex],
                                      rankOfName (inputNames, answering.deviceIndex));
    if (sameName >= 0)
        candidates.push_back (sameName);
    for (int i = 0; i < outputNames.size(); ++i)
        if (i != sameName)
            candidates.push_back (i);

    for (int output : candidates)
    {
        std::array<uint8_t, 4> version {};
        if (confirm (output, *answering.port, collector, version))
        {
            found (answering.deviceIndex, output, version);
            break;
        }
    }
    closeInputs (inputs);
}

void askPortPair (int inputIndex, int outputIndex)
{
    auto& state = deviceState();
    state.instrumentFound = false;
    ReplyCollector collector;
    auto inputs = openInputs ({ inputIndex }, collector);
    if (inputs.empty())
        return;
    std::array<uint8_t, 4> version {};
    if (confirm (outputIndex, *inputs.front().port, collector, version))
        found (inputIndex, outputIndex, version);
    closeInputs (inputs);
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
    int input = address.isNotEmpty() ? inputAddresses.indexOf (address) : -1;
    if (input < 0)
        input = indexOfName (inputNames, outputNames[output], rankOfName (outputNames, output));
    if (input >= 0)
        lookup.pair = PortPair { input, output };
    return lookup;
}
} // namespace HWDetector
