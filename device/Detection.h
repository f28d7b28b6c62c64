#pragma once

#include "platform/MidiPorts.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Finding the instrument: every input is opened, the Identity Request goes out
// on every output at once, and the first Identity Reply with our maker, family
// and member codes names the input. The output that reaches the instrument is
// then found by asking the outputs one by one (one of the input's own name
// first). The outcome lands in DeviceState. A reply names no request, so an
// output is taken only once it has brought more replies than the requests
// still unanswered could bring late.
namespace HWDetector
{
inline constexpr uint8_t expectedDeviceId = 1;
inline constexpr uint8_t identityRequest[6] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };

void setIdentityFamily (uint8_t first, uint8_t second);
void setIdentityMember (uint8_t first, uint8_t second);
void getFirmwareVersion (uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d);
void sendIdentityRequest (MidiOutputPort& output);

// Takes the Identity Replies of every opened input, on their threads.
class MidiCallback : public MidiInputPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    struct Reply
    {
        MidiInputPort* input;
        std::array<uint8_t, 4> version;
    };

    // Replies with our maker, family and member codes, whatever their device
    // id: each answers one request.
    int matchingReplies() const;
    // Replies that are also accepted (device id 1 or 127) and came on `input`
    // (on any input when null).
    int acceptedReplies (MidiInputPort* input) const;
    // The accepted reply on `input` (any when null) that follows the first
    // `count` of them, once it has come; nothing after `waitMs`.
    std::optional<Reply> waitForAccepted (MidiInputPort* input, int count, int waitMs) const;

private:
    // The mutex held.
    std::optional<Reply> acceptedAfter (MidiInputPort* input, int count) const;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Reply> accepted;
    int matching = 0;
};

// One search, without any window. Construction opens every input; run() asks
// the outputs; destruction closes the inputs. `knownOutputs` (output names,
// a name listed twice counting twice) are left unasked: the outputs listed
// before, already known not to be the instrument.
class DetectionRun
{
public:
    explicit DetectionRun (const juce::StringArray& knownOutputs = {});
    ~DetectionRun();

    // Runs on the calling thread and reports each new progress value (0 to 1):
    // the bar fills while the first round waits, and is full when nothing answered.
    void run (const std::function<void (double)>& setProgress);

    // The outputs it asks.
    int getNumOutputs() const { return (int) outputsToAsk.size(); }

    // As long as one try waits for its answer, in slices of detectionSleep.
    static constexpr int slicesPerTry = 10;
    // Requests that a run may send, for each output it asks.
    static constexpr int triesPerOutput = 5;

private:
    struct OpenedInput
    {
        int deviceIndex;
        std::unique_ptr<MidiInputPort> input;
    };
    struct OpenedOutput
    {
        int deviceIndex;
        std::unique_ptr<MidiOutputPort> output;
    };

    void ask (OpenedOutput& output);
    // The outputs in the order in which they are tried for the pair of
    // `input`: one of the input's own name first.
    std::vector<OpenedOutput*> candidatesFor (MidiInputPort* input, std::vector<OpenedOutput>& outputs);
    // True once `output` has brought, on `input`, more replies than the
    // requests unanswered so far could still bring late; `taken` is then the
    // reply that followed its last request.
    bool confirm (OpenedOutput& output, MidiInputPort* input, MidiCallback::Reply& taken);
    void found (MidiInputPort* input, const OpenedOutput& output, const MidiCallback::Reply& reply);

    int requestsSent = 0, requestsLeft = 0;

    juce::StringArray outputNames, inputNames;
    std::vector<int> outputsToAsk;
    std::vector<OpenedInput> openedInputs;
    MidiCallback replyCallback;
};

// How a run is carried out and shown. By default it runs on the calling thread
// with nothing shown; the window program installs its progress window.
using Presenter = std::function<void (DetectionRun&)>;
void setPresenter (Presenter presenter);

// Another way to search that fills DeviceState as a run does: the tool's,
// for the one port pair the user names (PortSearch.h). Empty, the default,
// restores the run above.
using Search = std::function<void()>;
void setSearch (Search search);

// Runs one detection: the search when one is set, otherwise one run through
// the presenter, leaving `knownOutputs` unasked. The caller holds detectionLock.
void detect (const juce::StringArray& knownOutputs = {});
} // namespace HWDetector
