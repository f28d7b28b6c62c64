/*
 * Finds the port pair that reaches the instrument and records it in the shared DeviceState. A
 * DetectionRun opens every input with one MidiCallback. The callback counts each reply that
 * carries the expected maker, family and member codes, keeps those with an accepted device id, and
 * wakes waiters through its condition variable. run() sends the Identity Request on every output
 * left to ask and learns the input from the first accepted reply. It then lets confirm() try the
 * candidate outputs one by one, all within one shared request budget. detect() picks an installed
 * Search, an installed Presenter or a plain run.
 */
#include "Detection.h"

#include "DeviceState.h"
#include "Diagnostics.h"
#include "PortSearch.h"
#include "SysEx.h"
#include "Timing.h"

#include <algorithm>
#include <cstring>

namespace HWDetector
{
// These codes are read by the input threads without a lock, so they are set before a detection
// opens its inputs, as InstrumentLink::connect does.
void setIdentityFamily (uint8_t first, uint8_t second)
{
    deviceState().familyCode[0] = first;
    deviceState().familyCode[1] = second;
}

void setIdentityMember (uint8_t first, uint8_t second)
{
    deviceState().memberCode[0] = first;
    deviceState().memberCode[1] = second;
}

// Goes through loadFirmwareVersion, which holds the version mutex, so the four bytes always come
// from one stored reply.
void getFirmwareVersion (uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d)
{
    uint8_t v[4];
    deviceState().loadFirmwareVersion (v);
    a = v[0], b = v[1], c = v[2], d = v[3];
}

void sendIdentityRequest (MidiOutputPort& output)
{
    output.sendMessageNow (juce::MidiMessage (identityRequest, (int) sizeof (identityRequest), 0.0));
}

//==============================================================================
void MidiCallback::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (! message.isSysEx())
        return;

    // An Identity Reply is 17 bytes; anything shorter is not read at all.
    const uint8_t* d = message.getRawData();
    // Bytes up to index 15 are read below, so the size check must come first; byte 4 must also be
    // 0x02.
    if (message.getRawDataSize() < 17 || d[4] != 0x02)
        return;

    // Logged before the codes are compared, so the member byte of a non-matching device shows too.
    diagnose ("Device family member2 : " + juce::String ((int) d[11]) + " !");
    const auto& state = deviceState();
    // Bytes 5 to 7 must equal manufacturerId, and bytes 8 to 11 the codes set through
    // setIdentityFamily and setIdentityMember.
    if (std::memcmp (d + 5, manufacturerId, 3) != 0 || d[8] != state.familyCode[0] || d[9] != state.familyCode[1]
        || d[10] != state.memberCode[0] || d[11] != state.memberCode[1])
        return;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // matching counts every reply with the right codes whatever its device id at byte 2, which
        // confirm() uses as requests answered; only device id expectedDeviceId or 127 is kept,
        // with bytes 12 to 15 as its version.
        ++matching;
        if (d[2] == expectedDeviceId || d[2] == 127)
            accepted.push_back ({ source, { d[12], d[13], d[14], d[15] } });
    }
    // The waiter rechecks its predicate under the mutex, so notifying after the lock is released
    // still wakes it for this reply.
    arrived.notify_all();
}

int MidiCallback::matchingReplies() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return matching;
}

int MidiCallback::acceptedReplies (MidiInputPort* input) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) std::count_if (accepted.begin(), accepted.end(),
                                [input] (const Reply& r) { return input == nullptr || r.input == input; });
}

std::optional<MidiCallback::Reply> MidiCallback::waitForAccepted (MidiInputPort* input, int count, int waitMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    std::optional<Reply> reply;
    // The predicate runs before the first sleep, so a reply that already came returns at once; on
    // timeout the last check left reply empty.
    arrived.wait_for (lock, std::chrono::milliseconds (waitMs), [&] {
        reply = acceptedAfter (input, count);
        return reply.has_value();
    });
    return reply;
}

std::optional<MidiCallback::Reply> MidiCallback::acceptedAfter (MidiInputPort* input, int count) const
{
    for (auto& reply : accepted)
        if ((input == nullptr || reply.input == input) && count-- == 0)
            return reply;
    return std::nullopt;
}

//==============================================================================
DetectionRun::DetectionRun (const juce::StringArray& knownOutputs)
{
    auto& ports = midiPorts();
    outputNames = ports.getOutputNames();
    inputNames = ports.getInputNames();
    // Known names cover outputs by rank: known {"A"} with outputs A, A, B leaves indices 1 and 2
    // to ask.
    outputsToAsk = unknownPorts (knownOutputs, outputNames);

    auto& state = deviceState();
    state.searchedOutputs = outputNames;
    ++state.searches;

    // Inputs open here, before run(), so replies on any input are heard from the first request;
    // one that will not open is logged and skipped.
    for (int n = 0; n < inputNames.size(); ++n)
    {
        if (auto input = ports.openInput (n, &replyCallback))
        {
            input->start();
            openedInputs.push_back ({ n, std::move (input) });
        }
        else
        {
            diagnose ("Unable to open " + juce::String (n) + " ");
        }
    }
}

DetectionRun::~DetectionRun()
{
    // Closed in the body because replyCallback, declared after openedInputs, would otherwise be
    // destroyed before the inputs whose threads call it.
    for (auto& opened : openedInputs)
        opened.input->stop();
    openedInputs.clear();
}

void DetectionRun::run (const std::function<void (double)>& setProgress)
{
    // Cleared first so every early return below leaves the state saying nothing was found.
    deviceState().instrumentFound = false;
    setProgress (0.0);

    std::vector<OpenedOutput> outputs;
    for (int index : outputsToAsk)
        if (auto output = midiPorts().openOutput (index))
            outputs.push_back ({ index, std::move (output) });
    if (outputs.empty() || openedInputs.empty())
        return;

    // Every output at once: a silent one costs no more than the others.
    // The outputs stay open to the end: closing one may drop what it has not sent.
    requestsLeft = triesPerOutput * (int) outputs.size();
    for (auto& output : outputs)
        ask (output);

    const int sliceMs = linkTiming().detectionSleep;
    std::optional<MidiCallback::Reply> first;
    // Progress moves only after an empty slice: with slice 4 empty it reports 0.4, and ten empty
    // slices fill the bar to 1.0.
    for (int slice = 1; slice <= slicesPerTry && ! first; ++slice)
        if (! (first = replyCallback.waitForAccepted (nullptr, 0, sliceMs)))
            setProgress ((double) slice / slicesPerTry);
    if (! first)
        return;

    // One output asked, every request answered once: the reply is its own.
    if (outputs.size() == 1 && replyCallback.matchingReplies() == requestsSent)
        return found (first->input, outputs.front(), *first);

    // confirm() draws on the shared budget, so the loop stops once the budget is spent, even with
    // candidates left.
    for (auto* candidate : candidatesFor (first->input, outputs))
    {
        MidiCallback::Reply taken {};
        if (confirm (*candidate, first->input, taken))
            return found (first->input, *candidate, taken);
        if (requestsLeft == 0)
            return;
    }
}

void DetectionRun::ask (OpenedOutput& output)
{
    sendIdentityRequest (*output.output);
    ++requestsSent;
    --requestsLeft;
}

std::vector<DetectionRun::OpenedOutput*> DetectionRun::candidatesFor (MidiInputPort* input,
                                                                      std::vector<OpenedOutput>& outputs)
{
    int inputIndex = -1;
    for (auto& opened : openedInputs)
        if (opened.input.get() == input)
            inputIndex = opened.deviceIndex;
    // The same name at the same rank: the second input named X pairs with the second output named
    // X; an unknown input gives no such output.
    const int sameName = inputIndex < 0 ? -1
                                        : indexOfName (outputNames, inputNames[inputIndex], rankOfName (inputNames, inputIndex));

    std::vector<OpenedOutput*> candidates;
    for (auto& output : outputs)
        candidates.insert (output.deviceIndex == sameName ? candidates.begin() : candidates.end(), &output);
    return candidates;
}

bool DetectionRun::confirm (OpenedOutput& output, MidiInputPort* input, MidiCallback::Reply& taken)
{
    // Each request still unanswered may yet bring one reply, late, on any input.
    const int mark = replyCallback.acceptedReplies (input);
    const int owed = std::max (0, requestsSent - replyCallback.matchingReplies());
    const int waitMs = slicesPerTry * linkTiming().detectionSleep;

    while (requestsLeft > 0)
    {
        const int before = replyCallback.acceptedReplies (input);
        ask (output);
        // Waits for the next accepted reply on input after those already counted; a timeout
        // rejects this output even if budget remains.
        const auto reply = replyCallback.waitForAccepted (input, before, waitMs);
        if (! reply)
            return false;
        if (replyCallback.acceptedReplies (input) - mark > owed)
        {
            taken = *reply;
            return true;
        }
    }
    return false;
}

void DetectionRun::found (MidiInputPort* input, const OpenedOutput& output, const MidiCallback::Reply& reply)
{
    auto& state = deviceState();
    // Indices refer to the port lists taken when the run was built.
    for (auto& opened : openedInputs)
        if (opened.input.get() == input)
            state.inputDeviceIndex = opened.deviceIndex;
    state.outputDeviceIndex = output.deviceIndex;
    state.storeFirmwareVersion (reply.version.data());
    state.instrumentFound = true;
}

//==============================================================================
namespace
{
Presenter& presenter()
{
    static Presenter p;
    return p;
}

Search& search()
{
    static Search s;
    return s;
}
} // namespace

void setPresenter (Presenter p)
{
    presenter() = std::move (p);
}

void setSearch (Search s)
{
    search() = std::move (s);
}

void detect (const juce::StringArray& knownOutputs)
{
    // An installed Search replaces the run entirely: no inputs are opened and knownOutputs is not
    // used.
    if (search())
        return search()();
    // The constructor opens the inputs before the presenter sees the run, and they close when
    // detect returns.
    DetectionRun run (knownOutputs);
    if (presenter())
        presenter() (run);
    else
        run.run ([] (double) {});
}
} // namespace HWDetector
