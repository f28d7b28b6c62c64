// A settings get through the ALSA sequencer, to quarzwell-sim in a process of
// its own, against the same get through in-process virtual ports. It needs a
// kernel with the sequencer and a running quarzwell-sim; the QEMU stage
// (tests/system/run-stage.sh) runs it in its guest.

#include "TestSupport.h"

#include "device/Settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace
{
// Hands replies to the program's settings link and to a waiter of its own,
// which wakes the moment the reply is in (no message-loop slices).
class ReplyWaiter : public MidiInputPortCallback
{
public:
    void expect (uint8_t command)
    {
        std::lock_guard<std::mutex> lock (mutex);
        expected = command;
        arrived = false;
    }

    bool wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return replied.wait_for (lock, std::chrono::seconds (5), [this] { return arrived; });
    }

    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        if (message.isActiveSense())
            return;
        handleSettingsReply (message);
        const auto* d = message.getRawData();
        if (message.getRawDataSize() < 10 || d[0] != 0xf0)
            return;
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (d[8] != expected)
                return;
            arrived = true;
        }
        replied.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable replied;
    uint8_t expected = 0;
    bool arrived = false;
};

struct Link
{
    ReplyWaiter waiter;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;

    bool open (MidiPortSystem& ports)
    {
        const auto name = juce::String (SimulatedInstrument::portName);
        input = ports.openInput (ports.getInputNames().indexOf (name), &waiter);
        output = ports.openOutput (ports.getOutputNames().indexOf (name));
        if (input == nullptr || output == nullptr)
            return false;
        input->start();
        return true;
    }

    // One get of the note priority, timed from send to reply, in microseconds; < 0 when unanswered.
    double roundTrip()
    {
        const auto& info = infoFor (Setting::notePriority);
        SysExBuffer request;
        request.build (info.getCommand, nullptr, 0, 0x01, false);
        waiter.expect (info.setCommand);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        sendSysEx (*output, request);
        if (! waiter.wait())
            return -1;
        return (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0;
    }

    ~Link()
    {
        if (input != nullptr)
            input->stop();
    }
};

// The in-process rig: the simulated instrument on virtual ports.
struct VirtualRig
{
    VirtualMidiPorts ports;
    SimulatedInstrument instrument;
    VirtualRig() { instrument.attachTo (ports); }
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool openBoth (benchmark::State& state, SystemMidiPorts& system, Link& alsa, VirtualRig& rig, Link& virtualLink)
{
    if (! alsa.open (system))
    {
        state.SkipWithError ("no \"Quarzwell Simulator\" among the system's MIDI ports: start quarzwell-sim first");
        return false;
    }
    if (! virtualLink.open (rig.ports))
    {
        state.SkipWithError ("the in-process simulated instrument could not be opened");
        return false;
    }
    return true;
}
} // namespace

// The transport alone: each iteration is one get through ALSA and one through
// virtual ports, each timed until its reply arrives.
static void SettingsGetRoundTrip_AlsaOverVirtual (benchmark::State& state)
{
    SystemMidiPorts system;
    VirtualRig rig;
    Link alsa, virtualLink;
    if (! openBoth (state, system, alsa, rig, virtualLink))
        return;

    std::vector<double> alsaUs, virtualUs;
    for (auto _ : state)
    {
        const auto a = alsa.roundTrip();
        const auto v = virtualLink.roundTrip();
        if (a < 0 || v < 0)
        {
            state.SkipWithError (a < 0 ? "a get through ALSA went unanswered" : "a virtual get went unanswered");
            return;
        }
        alsaUs.push_back (a);
        virtualUs.push_back (v);
    }
    state.counters["alsa_median_us"] = median (alsaUs);
    state.counters["virtual_median_us"] = median (virtualUs);
    state.counters["alsa_over_virtual"] = median (alsaUs) / median (virtualUs);
}
BENCHMARK (SettingsGetRoundTrip_AlsaOverVirtual)->Unit (benchmark::kMicrosecond)->Iterations (300);

// What the user waits for: the program's getSetting, which checks for the
// reply between 20 ms slices of the message loop, through either transport.
static void ProgramSettingsGet_AlsaOverVirtual (benchmark::State& state)
{
    SystemMidiPorts system;
    VirtualRig rig;
    Link alsa, virtualLink;
    if (! openBoth (state, system, alsa, rig, virtualLink))
        return;

    std::vector<double> alsaMs, virtualMs;
    for (auto _ : state)
    {
        for (auto* link : { &alsa, &virtualLink })
        {
            uint8_t value = 0;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            if (! getSetting (*link->output, Setting::notePriority, value))
            {
                state.SkipWithError ("a get went unanswered");
                return;
            }
            (link == &alsa ? alsaMs : virtualMs).push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
    }
    state.counters["alsa_median_ms"] = median (alsaMs);
    state.counters["virtual_median_ms"] = median (virtualMs);
    state.counters["alsa_over_virtual"] = median (alsaMs) / median (virtualMs);
}
BENCHMARK (ProgramSettingsGet_AlsaOverVirtual)->Unit (benchmark::kMillisecond)->Iterations (10);
