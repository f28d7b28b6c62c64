#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

// The command-line tool as a user runs it, a process of its own, against the
// simulated instrument listed after one silent port pair, like ALSA's "Midi
// Through" before a USB instrument. Target: 0.3 s or less per command (the
// one-by-one search of the window program spends 1.1 s on the silent port).
namespace
{
bool runTool (const std::vector<std::string>& args)
{
    std::vector<std::string> arguments { QUARZWELL_TOOL };
    arguments.insert (arguments.end(), args.begin(), args.end());
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (! juce::String (*e).startsWith ("QUARZWELL_SIMULATOR="))
            environment.push_back (*e);
    environment.push_back ("QUARZWELL_SIMULATOR=through-ports=1");

    auto pointers = [] (std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (auto& s : strings)
            p.push_back (s.data());
        p.push_back (nullptr);
        return p;
    };
    auto argv = pointers (arguments), envp = pointers (environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn (&pid, QUARZWELL_TOOL, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    return spawned && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

void toolCommand (benchmark::State& state, std::vector<std::string> args)
{
    for (auto _ : state)
        if (! runTool (args))
            state.SkipWithError ("the tool failed");
    state.counters["target_s"] = 0.3;
}
} // namespace

BENCHMARK_CAPTURE (toolCommand, detect, std::vector<std::string> { "detect" })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_CAPTURE (toolCommand, get_one_setting, std::vector<std::string> { "get", "note-priority" })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_CAPTURE (toolCommand, get_one_setting_on_a_named_port,
                   std::vector<std::string> { "--port", "Quarzwell Simulator", "get", "note-priority" })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
