#include "TestSupport.h"

#include "presets/PresetTransfer.h"

#include <benchmark/benchmark.h>

using namespace testing_support;

namespace
{
// The simulated instrument's port pair, its input routed to the live presets
// as the application routes it.
struct PresetBenchLink : MidiInputPortCallback
{
    PresetBenchLink()
    {
        input = rig.ports.openInput (0, this);
        output = rig.ports.openOutput (0);
        input->start();
    }
    ~PresetBenchLink() override { input.reset(); }

    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        if (! message.isActiveSense())
            dispatchToLivePresets (message);
    }

    SimulatedRig rig;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

// A transfer is seven exchanges; the program looks for each answer after a
// 4 ms slice of the message loop, so 7 x 4 ms bounds the wait it adds.
constexpr double sliceBoundMs = 7 * 4.0;

template <typename Transfer>
void measure (benchmark::State& state, Transfer transfer)
{
    PresetBenchLink link;
    double totalMs = 0;
    for (auto _ : state)
    {
        Preset preset;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (! transfer (preset, *link.output))
            state.SkipWithError ("the transfer failed");
        totalMs += juce::Time::getMillisecondCounterHiRes() - start;
    }
    const double perTransfer = totalMs / (double) state.iterations();
    state.counters["ms_per_transfer"] = perTransfer;
    state.counters["ratio_to_slice_bound"] = perTransfer / sliceBoundMs;
}
} // namespace

// Sending one preset: start, six packets, seven acknowledgements.
static void SendOnePreset (benchmark::State& state)
{
    measure (state, [] (Preset& preset, MidiOutputPort& output) { return preset.sendToInstrument (output); });
}
BENCHMARK (SendOnePreset)->Unit (benchmark::kMillisecond)->Iterations (20);

// Receiving one preset: dump request, start and four packets of up to 28 bytes.
static void ReceiveOnePreset (benchmark::State& state)
{
    measure (state, [] (Preset& preset, MidiOutputPort& output) { return preset.receiveFromInstrument (output); });
}
BENCHMARK (ReceiveOnePreset)->Unit (benchmark::kMillisecond)->Iterations (20);
