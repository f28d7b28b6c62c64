#pragma once

// The real program started as a process of its own on the tests' X display,
// and what the tests look at: its windows (xdotool) and the simulated
// instrument's trace.

#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace program_testing
{
inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output.trim();
}

// The visible windows whose title matches, of one process when `pid` is
// given: a musician's open program may share the display.
inline juce::StringArray findWindows (const juce::String& titlePattern, int pid = 0)
{
    juce::StringArray command { "xdotool", "search", "--onlyvisible" };
    if (pid > 0)
        command.addArray ({ "--all", "--pid", juce::String (pid) }); // both conditions, not either
    command.addArray ({ "--name", titlePattern });
    // xdotool's search gives up with an X error when a window goes away while
    // it looks at it, as the program's windows come and go: it is asked again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        juce::ChildProcess search;
        if (! search.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        const auto output = search.readAllProcessOutput();
        search.waitForProcessToFinish (10000);
        if (! output.contains ("X Error"))
            return juce::StringArray::fromLines (output.trim());
    }
    return {};
}

inline juce::String findWindow (const juce::String& titlePattern, int pid = 0)
{
    return findWindows (titlePattern, pid)[0];
}

// One start of a program: `command` runs it (setpriv and env in front of it
// for another user or other variables); killed at the end if still running.
class ProgramProcess
{
public:
    explicit ProgramProcess (const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back (const_cast<char*> (word.c_str()));
        argv.push_back (nullptr);
        if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }

    ~ProgramProcess()
    {
        if (isRunning())
            kill (pid, SIGKILL);
        if (pid > 0 && ! ended)
            waitpid (pid, &status, 0);
    }

    ProgramProcess (const ProgramProcess&) = delete;
    ProgramProcess& operator= (const ProgramProcess&) = delete;

    bool started() const { return pid > 0; }

    bool isRunning()
    {
        if (pid <= 0 || ended)
            return false;
        ended = waitpid (pid, &status, WNOHANG) == pid;
        return ! ended;
    }

    // It ended by itself within `ms`, with exit code 0.
    bool endsWell (int ms)
    {
        return testing_support::waitUntil ([&] { return ! isRunning(); }, ms) && ended && WIFEXITED (status)
               && WEXITSTATUS (status) == 0;
    }

    pid_t pid = -1;

private:
    bool ended = false;
    int status = 0;
};

// The program with the simulated instrument, which traces into `trace`.
class RunningProgram : public ProgramProcess
{
public:
    explicit RunningProgram (const juce::File& trace, const juce::String& simulatorOptions = {})
        : ProgramProcess ({ "env",
                            ("QUARZWELL_SIMULATOR=trace=" + trace.getFullPathName()
                             + (simulatorOptions.isEmpty() ? "" : "," + simulatorOptions))
                                .toStdString(),
                            QUARZWELL_PROGRAM })
    {
    }
};

// The last of the nine gets of the connect-time read has reached the instrument.
inline bool settingsWereRead (const juce::File& trace)
{
    return trace.loadFileAsString().contains (" in F0 00 22 51 04 01 08 00 14 F7");
}
} // namespace program_testing
