#include "DeviceLink.h"

#include "Detection.h"
#include "DeviceState.h"
#include "Timing.h"
#include "Wait.h"

#include <atomic>

namespace
{
// The one settings request in flight. The requester writes the command before
// it raises the flag; the input thread writes the value before it lowers it.
std::atomic<bool> replyPending { false };
std::atomic<uint8_t> expectedReplyCommand { 0 };
std::atomic<uint8_t> replyValue { 0 };
} // namespace

void sendSysEx (MidiOutputPort& output, const SysExBuffer& message)
{
    if (message.isEmpty())
        return; // a message that could not be built is not sent
    output.sendMessageNow (juce::MidiMessage (message.getData(), message.size(), 0.0));
}

bool openInstrumentPorts (MidiInputPortCallback* callback, std::unique_ptr<MidiInputPort>& input,
                          std::unique_ptr<MidiOutputPort>& output, const juce::StringArray& knownOutputs)
{
    auto& state = deviceState();
    const juce::ScopedLock lock (state.detectionLock);

    input.reset();
    output.reset();
    HWDetector::detect (knownOutputs);
    if (! state.instrumentFound)
        return false;

    auto openedInput = midiPorts().openInput (state.inputDeviceIndex, callback);
    auto openedOutput = midiPorts().openOutput (state.outputDeviceIndex);
    // The link needs both ports: whatever did open is closed again.
    if (openedInput == nullptr || openedOutput == nullptr)
        return false;

    openedInput->start();
    input = std::move (openedInput);
    output = std::move (openedOutput);
    return true;
}

bool sendRequestAndWait (MidiOutputPort& output, const SysExBuffer& request, uint8_t expectedCommand, uint8_t& value)
{
    expectedReplyCommand.store (expectedCommand, std::memory_order_relaxed);
    replyPending.store (true, std::memory_order_release);
    sendSysEx (output, request);

    if (waitInMessageLoop (linkTiming().replySlice, linkTiming().replySlices,
                           [] { return ! replyPending.load (std::memory_order_acquire); }))
    {
        value = replyValue.load (std::memory_order_relaxed);
        return true;
    }
    replyPending.store (false, std::memory_order_release);
    return false;
}

void handleSettingsReply (const juce::MidiMessage& message)
{
    if (! replyPending.load (std::memory_order_acquire))
        return;

    // Only a SysEx reply with the awaited command and a value byte ends the
    // wait. Anything else (a note played meanwhile, a clock, another SysEx, a
    // frame whose byte 9 is its closing F7) leaves it waiting.
    const uint8_t* d = message.getRawData();
    if (message.getRawDataSize() >= 11 && d[0] == 0xf0
        && d[8] == expectedReplyCommand.load (std::memory_order_relaxed) && d[9] <= 0x7f)
    {
        replyValue.store (d[9], std::memory_order_relaxed);
        replyPending.store (false, std::memory_order_release);
    }
}
