#include "TestSupport.h"

#include "app/UpdateWindow.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "tests/ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <sys/resource.h>

using namespace testing_support;
using HWUpdater::firmwareUpdater;

namespace
{
constexpr size_t imageSize = 256 * 1024;
constexpr double chunksPerImage = (double) ((imageSize + 27) / 28);

juce::MemoryBlock benchImage()
{
    juce::MemoryBlock image (imageSize);
    juce::Random random (256);
    for (size_t i = 0; i < imageSize; ++i)
        image[i] = (char) random.nextInt (256);
    return image;
}

// One direction of a slow link: each message is passed on `delay` after it
// was pushed, in order, from a thread of its own.
class DelayLine
{
public:
    using Clock = std::chrono::steady_clock;

    DelayLine (std::chrono::microseconds d, std::function<void (const juce::MidiMessage&)> t)
        : delay (d), target (std::move (t)), thread ([this] { run(); })
    {
    }

    ~DelayLine()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void push (const juce::MidiMessage& message)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            queue.push_back ({ Clock::now() + delay, message });
        }
        wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! quit)
        {
            if (queue.empty())
            {
                wake.wait (lock);
                continue;
            }
            const auto due = queue.front().first;
            if (Clock::now() < due)
            {
                wake.wait_until (lock, due);
                continue;
            }
            auto message = queue.front().second;
            queue.pop_front();
            lock.unlock();
            target (message);
            lock.lock();
        }
    }

    const std::chrono::microseconds delay;
    std::function<void (const juce::MidiMessage&)> target;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Clock::time_point, juce::MidiMessage>> queue;
    bool quit = false;
    std::thread thread;
};

// The simulated instrument behind a link that takes `delay` each way, as the
// program's port system.
struct DelayedInstrument
{
    DelayedInstrument (SimulatorOptions options, std::chrono::microseconds delay) : instrument (std::move (options))
    {
        auto source = ports.addSource (SimulatedInstrument::portName);
        fromInstrument = std::make_unique<DelayLine> (delay, [source] (const juce::MidiMessage& m) { source->send (m); });
        toInstrument = std::make_unique<DelayLine> (delay, [this] (const juce::MidiMessage& m) { instrument.receive (m); });
        ports.addSink (SimulatedInstrument::portName, [this] (const juce::MidiMessage& m) { toInstrument->push (m); });
        instrument.setSender ([this] (const juce::MidiMessage& m) { fromInstrument->push (m); });
        setMidiPorts (&ports);
    }

    ~DelayedInstrument()
    {
        instrument.setSender ({});
        toInstrument.reset();
        fromInstrument.reset();
        setMidiPorts (nullptr);
    }

    VirtualMidiPorts ports;
    SimulatedInstrument instrument;
    std::unique_ptr<DelayLine> fromInstrument, toInstrument;
};

// Sends the image once over the ports of the current port system; the time it took, in ms.
double sendImage (const juce::MemoryBlock& image, benchmark::State& state)
{
    auto input = midiPorts().openInput (0, &HWUpdater::updaterCallback);
    auto output = midiPorts().openOutput (0);
    if (input == nullptr || output == nullptr)
    {
        state.SkipWithError ("the simulated boot loader's ports did not open");
        return 0;
    }
    input->start();
    juce::MemoryInputStream stream (image, false);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    if (! firmwareUpdater.startUpdate (output.get(), &stream)
        || ! waitUntil ([] { return ! firmwareUpdater.isUpdating(); }, 600000) || firmwareUpdater.hasFailed())
        state.SkipWithError ("the transfer did not complete");
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    input->stop();
    return elapsed;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}
} // namespace

// The engine's own cost per chunk: a 256 KiB image to the simulated boot
// loader on in-process ports without delay (each chunk is one round trip
// through four threads: transfer, instrument, input and back).
static void TransferWithoutDelay (benchmark::State& state)
{
    const auto image = benchImage();
    double totalMs = 0;
    for (auto _ : state)
    {
        SimulatorOptions options;
        options.startInBootLoader = true;
        SimulatedRig rig (options);
        totalMs += sendImage (image, state);
    }
    state.counters["us_per_chunk"] = totalMs * 1000.0 / chunksPerImage / (double) state.iterations();
    state.counters["chunks"] = chunksPerImage;
}
BENCHMARK (TransferWithoutDelay)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// The same image over a link that takes 1 ms each way. The protocol waits for
// each reply, so at best it moves 28 bytes per 2 ms round trip:
// "ratio_to_ideal" is the throughput reached as a fraction of that.
static void TransferWithOneMillisecondEachWay (benchmark::State& state)
{
    const auto image = benchImage();
    double totalMs = 0;
    for (auto _ : state)
    {
        SimulatorOptions options;
        options.startInBootLoader = true;
        DelayedInstrument link (options, std::chrono::microseconds (1000));
        totalMs += sendImage (image, state);
    }
    const double msPerImage = totalMs / (double) state.iterations();
    const double bytesPerSecond = (double) imageSize / (msPerImage / 1000.0);
    state.counters["bytes_per_s"] = bytesPerSecond;
    state.counters["ratio_to_ideal"] = bytesPerSecond / (28.0 / 0.002);
}
BENCHMARK (TransferWithOneMillisecondEachWay)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

// The whole update as the user starts it (release file, instrument sent into
// its boot loader with the real 5 s wait, boot loader found, transfer behind
// the progress window, success box answered), on a link of 1 ms each way.
// CPU time of the whole process, the in-process simulated instrument included.
static void WholeUpdateCpuTime (benchmark::State& state)
{
    const auto release = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getSiblingFile (HWUpdater::releaseFileName);
    ScriptedDialogs boxes;
    setDialogs (&boxes);
    HWUpdater::showUpdateWindows();
    double cpu = 0, wall = 0;
    for (auto _ : state)
    {
        SimulatorOptions options;
        options.version[2] = 0; // 1.0.0.7
        options.version[3] = 7;
        DelayedInstrument link (options, std::chrono::microseconds (1000));
        HWDetector::setIdentityFamily (0x04, 0x00);
        const double cpuBefore = cpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        if (HWUpdater::runFirmwareUpdate (release).outcome != HWUpdater::UpdateOutcome::transferred)
            state.SkipWithError ("the update failed");
        cpu += cpuSeconds() - cpuBefore;
        wall += juce::Time::getMillisecondCounterHiRes() - wallBefore;
    }
    HWUpdater::setProgressPresenter ({});
    setDialogs (nullptr);
    const double chunks = std::ceil ((double) (release.getSize() - 25) / 28.0);
    state.counters["cpu_ms"] = cpu * 1000.0 / (double) state.iterations();
    state.counters["wall_ms"] = wall / (double) state.iterations();
    state.counters["cpu_us_per_chunk"] = cpu * 1e6 / (double) state.iterations() / chunks;
}
BENCHMARK (WholeUpdateCpuTime)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
