#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The program against a minimal JUCE window program, each started as a
// process on the X display (run under xvfb-run): time until its window is
// shown, CPU while idle (the program connected to the simulated instrument,
// which sends Active Sensing every 250 ms), and resident memory. The counters
// "ratio" compare the program with the minimal one.
namespace
{
juce::String windowOf (int pid, const juce::String& title)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "xdotool", "search", "--onlyvisible", "--pid", juce::String (pid),
                                             "--name", "^" + title + "$" }))
        return {};
    auto out = xdotool.readAllProcessOutput().trim();
    xdotool.waitForProcessToFinish (5000);
    return out;
}

// utime + stime of a process, in clock ticks.
long cpuTicks (int pid)
{
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString()
                          .fromLastOccurrenceOf (")", false, false), " ", {});
    return fields[12].getLargeIntValue() + fields[13].getLargeIntValue(); // fields 14 and 15 of the whole line
}

long residentKiB (int pid)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());
    for (auto& line : lines)
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

struct Measurement
{
    double startMs = 0, idleCpuPercent = 0, residentMiB = 0;
    bool ok = false;
};

Measurement measure (const juce::String& program, const juce::String& title)
{
    Measurement m;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pid_t pid = 0;
    const auto path = program.toStdString();
    char* argv[] = { const_cast<char*> (path.c_str()), nullptr };
    if (posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return m;
    auto stop = [pid] {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    };

    while (windowOf (pid, title).isEmpty())
    {
        if (waitpid (pid, nullptr, WNOHANG) != 0 || juce::Time::getMillisecondCounterHiRes() - start > 60000)
        {
            stop();
            return m;
        }
        juce::Thread::sleep (5);
    }
    m.startMs = juce::Time::getMillisecondCounterHiRes() - start;

    juce::Thread::sleep (1500); // let start-up work (the settings read) finish
    const auto ticks0 = cpuTicks (pid);
    const int idleMs = 5000;
    juce::Thread::sleep (idleMs);
    const auto ticks = cpuTicks (pid) - ticks0;
    m.idleCpuPercent = 100.0 * (double) ticks / (double) sysconf (_SC_CLK_TCK) / (idleMs / 1000.0);
    m.residentMiB = (double) residentKiB (pid) / 1024.0;
    stop();
    m.ok = true;
    return m;
}

void ProgramAgainstMinimalWindow (benchmark::State& state)
{
    setenv ("QUARZWELL_SIMULATOR", "1", 1);
    Measurement program, minimal;
    for (auto _ : state)
    {
        program = measure (QUARZWELL_PROGRAM, "Quarzwell Connection");
        minimal = measure (QUARZWELL_MINIMAL_WINDOW, "Minimal JUCE Window");
    }
    if (! program.ok || ! minimal.ok)
    {
        state.SkipWithError ("a program did not show its window");
        return;
    }
    state.counters["start_ms"] = program.startMs;
    state.counters["start_ratio"] = program.startMs / minimal.startMs;
    state.counters["idle_cpu_pct"] = program.idleCpuPercent;
    state.counters["idle_cpu_minimal_pct"] = minimal.idleCpuPercent;
    state.counters["rss_MiB"] = program.residentMiB;
    state.counters["rss_ratio"] = program.residentMiB / minimal.residentMiB;
}
} // namespace

BENCHMARK (ProgramAgainstMinimalWindow)->Iterations (1)->Unit (benchmark::kMillisecond);

namespace
{
// Milliseconds from the program's start until the last of the nine gets of the
// connect-time read reached the simulated instrument, behind `throughPorts`
// silent port pairs listed before it; negative when that did not happen.
double startToSettingsMs (int throughPorts)
{
    const auto trace = juce::File::createTempFile ("trace.log");
    const auto variable = ("QUARZWELL_SIMULATOR=trace=" + trace.getFullPathName() + ",through-ports="
                           + juce::String (throughPorts)).toStdString();
    const std::string program = QUARZWELL_PROGRAM;
    char* argv[] = { const_cast<char*> ("env"), const_cast<char*> (variable.c_str()),
                     const_cast<char*> (program.c_str()), nullptr };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pid_t pid = 0;
    if (posix_spawnp (&pid, "env", nullptr, nullptr, argv, environ) != 0)
        return -1;

    double ms = -1;
    while (juce::Time::getMillisecondCounterHiRes() - start < 30000 && waitpid (pid, nullptr, WNOHANG) == 0)
    {
        if (trace.loadFileAsString().contains (" in F0 00 22 51 04 01 08 00 14 F7"))
        {
            ms = juce::Time::getMillisecondCounterHiRes() - start;
            break;
        }
        juce::Thread::sleep (2);
    }
    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
    trace.deleteFile();
    return ms;
}

// The window's search asks every output at once: behind three silent ports
// (as ALSA's "Midi Through") the settings come about as soon as behind none.
// "ratio" is the time behind three over the time behind none.
void WindowStartToSettingsBehindSilentPorts (benchmark::State& state)
{
    double none = 0, three = 0; // the sums over the iterations
    bool noneFirst = true; // by turns: the first start of all runs from a cold cache
    for (auto _ : state)
    {
        double withNone = 0, withThree = 0;
        if (noneFirst)
            withNone = startToSettingsMs (0), withThree = startToSettingsMs (3);
        else
            withThree = startToSettingsMs (3), withNone = startToSettingsMs (0);
        noneFirst = ! noneFirst;
        if (withNone <= 0 || withThree <= 0)
        {
            state.SkipWithError ("the program did not read the settings");
            return;
        }
        none += withNone;
        three += withThree;
    }
    none /= (double) state.iterations();
    three /= (double) state.iterations();
    state.counters["no_silent_ports_ms"] = none;
    state.counters["three_silent_ports_ms"] = three;
    state.counters["ratio"] = three / none;
}
} // namespace

BENCHMARK (WindowStartToSettingsBehindSilentPorts)->Iterations (4)->Unit (benchmark::kMillisecond);
