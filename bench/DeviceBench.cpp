/*
 * Times a full read of the nine settings from the simulated instrument, and the 7-bit encoding and
 * decoding of a 28-byte block; each benchmark reports its own counters.
 */
#include "TestSupport.h"

#include "device/Settings.h"
#include "device/Timing.h"

#include <benchmark/benchmark.h>

using namespace testing_support;

// Reading the nine settings, as the program does after every connect. Each
// get costs at least one 20 ms slice of the message loop, so 180 ms is the
// floor; "ratio_to_floor" says how close the whole read comes to it.
static void ReadAllNineSettings (benchmark::State& state)
{
    SimulatedRig rig;
    LinkCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    if (! openInstrumentPorts (&callback, input, output))
    {
        state.SkipWithError ("the simulated instrument was not found");
        return;
    }

    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (const auto& info : settingsTable)
        {
            uint8_t value = 0;
            // A failed get marks the run as errored, but the loop still reads the remaining
            // settings, and their time still counts toward the total.
            if (! getSetting (*output, info.setting, value))
                state.SkipWithError ("a get went unanswered");
        }
        totalMs += juce::Time::getMillisecondCounterHiRes() - start;
    }
    // With a 20 ms slice the floor is 180 ms; a read that takes 198 ms reports a ratio of 1.1.
    const double floorMs = 9.0 * linkTiming().replySlice;
    state.counters["ms_per_read"] = totalMs / (double) state.iterations();
    state.counters["ratio_to_floor"] = totalMs / (double) state.iterations() / floorMs;
    input.reset();
}
BENCHMARK (ReadAllNineSettings)->Unit (benchmark::kMillisecond)->Iterations (5);

static void Encode7Bit (benchmark::State& state)
{
    uint8_t source[28], out[32], checksum = 0;
    // The product is truncated to a byte, so values above 127 are included; for example, i = 4
    // gives 148.
    for (int i = 0; i < 28; ++i)
        source[i] = (uint8_t) (i * 37);
    for (auto _ : state)
    {
        // The 28 source bytes pack into 32 output bytes; room is set afresh on every pass.
        int room = sizeof (out);
        encode7Bit (source, 28, out, room, checksum);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * 28);
}
BENCHMARK (Encode7Bit);

static void Decode7Bit (benchmark::State& state)
{
    uint8_t source[28], packed[32], out[28], checksum = 0;
    for (int i = 0; i < 28; ++i)
        source[i] = (uint8_t) (i * 37);
    int room = sizeof (packed);
    // Encoded once, outside the loop, so that only decoding is timed; 28 and 32 are the plain and
    // packed lengths.
    encode7Bit (source, 28, packed, room, checksum);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (decode7Bit (packed, 28, 32, out, checksum));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * 28);
}
BENCHMARK (Decode7Bit);
