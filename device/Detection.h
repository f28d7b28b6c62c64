#pragma once

#include "platform/MidiPorts.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Finding the instrument: every input is opened, the Identity Request goes out
// on one output after the other, and the first Identity Reply with our maker,
// family and member codes names the port pair. The outcome lands in DeviceState.
// A reply names no request, so after outputs whose requests went unanswered a
// reply is taken only once the output has answered more requests than those
// could still bring late replies to.
namespace HWDetector
{
inline constexpr uint8_t expectedDeviceId = 1;
inline constexpr uint8_t identityRequest[6] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };

void setIdentityFamily (uint8_t first, uint8_t second);
void setIdentityMember (uint8_t first, uint8_t second);
void getFirmwareVersion (uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d);
void sendIdentityRequest (MidiOutputPort& output);

// Takes the Identity Reply on any of the opened inputs.
class MidiCallback : public MidiInputPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    std::atomic<bool> identityReceived { false };
    std::atomic<uint8_t> replyDeviceId { 255 };
    std::atomic<MidiInputPort*> replyInput { nullptr };
    // Every reply with our maker, family and member codes, taken or not.
    std::atomic<int> matchingReplies { 0 };
};

// One detection run, without any window. Construction opens every input;
// run() asks the outputs; destruction closes the inputs.
class DetectionRun
{
public:
    DetectionRun();
    ~DetectionRun();

    // Runs on the calling thread and reports each new progress value (0 to 1).
    void run (const std::function<void (double)>& setProgress);

    int getNumOutputs() const { return outputNames.size(); }

private:
    struct OpenedInput
    {
        int deviceIndex;
        std::unique_ptr<MidiInputPort> input;
    };

    void ask (MidiOutputPort& output);
    // True once more replies have come since `mark` than the `owed` ones that
    // requests on earlier outputs may still bring, asking `output` again for
    // each one still missing.
    bool confirm (MidiOutputPort& output, int mark, int owed);

    int requestsSent = 0;

    juce::StringArray outputNames, inputNames;
    std::vector<OpenedInput> openedInputs;
    MidiCallback replyCallback;
};

// How a run is carried out and shown. By default it runs on the calling thread
// with nothing shown; the window program installs its progress window.
using Presenter = std::function<void (DetectionRun&)>;
void setPresenter (Presenter presenter);

// Another way to search that fills DeviceState as a run does (PortSearch.h):
// the command-line tool's. Empty, the default, restores the run above.
using Search = std::function<void()>;
void setSearch (Search search);

// Runs one detection: the search when one is set, otherwise one run through
// the presenter. The caller holds detectionLock.
void detect();
} // namespace HWDetector
