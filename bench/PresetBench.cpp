#include "TestSupport.h"

#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"
#include "presets/SlotBackup.h"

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

// Backing up all 128 slots into a folder, as a ratio to 128 single fetches of
// a slot into a file: what the bulk run adds (its progress, its temporary
// files) shows as a ratio above 1.
static void BackUpAllSlots (benchmark::State& state)
{
    PresetBenchLink link;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    double bulkMs = 0, singleMs = 0;
    for (auto _ : state)
    {
        const auto bulkFolder = juce::File::createTempFile ("slots");
        auto start = now();
        if (! backUpSlots (*link.output, bulkFolder, SlotRange {}, [] (auto&, auto&, bool) { return false; }).allSucceeded())
            state.SkipWithError ("the backup failed");
        bulkMs += now() - start;

        const auto singleFolder = juce::File::createTempFile ("single-slots");
        singleFolder.createDirectory();
        start = now();
        for (int slot = 0; slot < slotCount; ++slot)
            if (! receivePresetToFile (*link.output, singleFolder.getChildFile (slotFileName (slot)), (uint8_t) slot))
                state.SkipWithError ("a single fetch failed");
        singleMs += now() - start;

        bulkFolder.deleteRecursively();
        singleFolder.deleteRecursively();
    }
    const auto iterations = (double) state.iterations();
    state.counters["ms_backup_128_slots"] = bulkMs / iterations;
    state.counters["ms_128_single_fetches"] = singleMs / iterations;
    state.counters["ratio"] = bulkMs / singleMs;
}
BENCHMARK (BackUpAllSlots)->Unit (benchmark::kMillisecond)->Iterations (2);
