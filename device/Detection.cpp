#include "Detection.h"

#include "DeviceState.h"
#include "Diagnostics.h"
#include "SysEx.h"
#include "Timing.h"

#include <cstdio>
#include <cstring>

namespace HWDetector
{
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
    if (message.getRawDataSize() < 17 || d[4] != 0x02)
        return;

    auto& state = deviceState();
    const bool matches = std::memcmp (d + 5, manufacturerId, 3) == 0 && d[8] == state.familyCode[0]
                         && d[9] == state.familyCode[1] && d[10] == state.memberCode[0]
                         && d[11] == state.memberCode[1];
    if (matches)
        ++matchingReplies; // counted even when it comes too late to be taken
    if (identityReceived.load (std::memory_order_acquire))
        return;

    diagnose ("Device family member2 : " + juce::String ((int) d[11]) + " !");

    if (matches)
    {
        replyDeviceId = d[2];
        replyInput = source;
        state.storeFirmwareVersion (d + 12);
    }
    else
    {
        replyDeviceId = 255;
    }
    identityReceived.store (true, std::memory_order_release);
}

//==============================================================================
DetectionRun::DetectionRun()
{
    auto& ports = midiPorts();
    outputNames = ports.getOutputNames();
    inputNames = ports.getInputNames();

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
    for (auto& opened : openedInputs)
        opened.input->stop();
    openedInputs.clear();
}

void DetectionRun::run (const std::function<void (double)>& setProgress)
{
    auto& state = deviceState();
    const int numOutputs = outputNames.size();
    const double step = numOutputs > 0 ? 1.0 / (5.0 * numOutputs) : 0.0;
    double progress = 0.0;
    setProgress (progress);
    state.instrumentFound = false;

    for (int i = 0; i < numOutputs; ++i)
    {
        auto output = midiPorts().openOutput (i);
        if (output == nullptr)
        {
            progress += 5 * step;
            setProgress (progress);
            continue;
        }

        replyCallback.identityReceived = false;
        // An Identity Reply names no request: a late reply to a request on an
        // earlier output would look like this output's answer. At most `owed`
        // such replies can still come.
        const int mark = replyCallback.matchingReplies;
        const int owed = requestsSent - mark;

        for (int t = 0; t < 5; ++t)
        {
            ask (*output);

            for (int slice = 0; slice < 10; ++slice)
            {
                juce::Thread::sleep (linkTiming().detectionSleep);
                if (replyCallback.identityReceived.load (std::memory_order_acquire))
                    break;
            }

            if (! replyCallback.identityReceived.load (std::memory_order_acquire))
            {
                progress += step;
                setProgress (progress);
                // Set, not cleared: the next try ends after its first slice and is
                // judged by the device id already stored (255 when none came).
                replyCallback.identityReceived = true;
                continue;
            }

            const uint8_t deviceId = replyCallback.replyDeviceId;
            if (deviceId == 255)
            {
                progress += (5 - t) * step;
                setProgress (progress);
                break;
            }

            if (deviceId == expectedDeviceId || deviceId == 127)
            {
                if (owed > 0 && ! confirm (*output, mark, owed))
                {
                    // Only late replies to other outputs: this output's device is not the instrument.
                    progress += (5 - t) * step;
                    setProgress (progress);
                    break;
                }
                auto* source = replyCallback.replyInput.load();
                for (auto& opened : openedInputs)
                    if (opened.input.get() == source)
                        state.inputDeviceIndex = opened.deviceIndex;
                state.outputDeviceIndex = i;
                state.instrumentFound = true;
                return;
            }
            // Another device id: taken but not accepted; the next try decides again.
        }
    }
}

void DetectionRun::ask (MidiOutputPort& output)
{
    sendIdentityRequest (output);
    ++requestsSent;
}

bool DetectionRun::confirm (MidiOutputPort& output, int mark, int owed)
{
    // Each wait is bounded as a try's is; a device that answers does so at once.
    constexpr int pollMs = 2;
    const int waitMs = 10 * linkTiming().detectionSleep;
    auto repliesSinceMark = [&] { return replyCallback.matchingReplies.load() - mark; };

    while (repliesSinceMark() <= owed)
    {
        const int before = repliesSinceMark();
        ask (output);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (repliesSinceMark() == before)
        {
            if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
                return false;
            juce::Thread::sleep (pollMs);
        }
    }
    return true;
}

//==============================================================================
namespace
{
Presenter& presenter()
{
    static Presenter p;
    return p;
}
} // namespace

void setPresenter (Presenter p)
{
    presenter() = std::move (p);
}

namespace
{
Search& search()
{
    static Search s;
    return s;
}
} // namespace

void setSearch (Search s)
{
    search() = std::move (s);
}

void detect()
{
    if (search())
        return search()();
    DetectionRun run;
    if (presenter())
        presenter() (run);
    else
        run.run ([] (double) {});
}
} // namespace HWDetector
