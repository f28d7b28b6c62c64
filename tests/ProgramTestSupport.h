#pragma once

// The real program started as a process of its own on the tests' X display,
// and what the tests look at: its windows (xdotool) and the simulated
// instrument's trace.

#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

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

inline juce::String findWindow (const juce::String& titlePattern)
{
    // xdotool's search gives up with an X error when a window goes away while
    // it looks at it, as the program's windows come and go: it is asked again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        juce::ChildProcess search;
        if (! search.start ({ "xdotool", "search", "--onlyvisible", "--name", titlePattern },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        const auto output = search.readAllProcessOutput();
        search.waitForProcessToFinish (10000);
        if (! output.contains ("X Error"))
            return output.trim().upToFirstOccurrenceOf ("\n", false, false);
    }
    return {};
}

class RunningProgram
{
public:
    explicit RunningProgram (const juce::File& trace, const juce::String& simulatorOptions = {})
    {
        setenv ("QUARZWELL_SIMULATOR",
                ("trace=" + trace.getFullPathName() + (simulatorOptions.isEmpty() ? "" : "," + simulatorOptions)).toRawUTF8(),
                1);
        started = process.start (juce::StringArray { QUARZWELL_PROGRAM }, 0);
    }

    ~RunningProgram()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (10000);
    }

    bool started = false;
    juce::ChildProcess process;
};

// The last of the nine gets of the connect-time read has reached the instrument.
inline bool settingsWereRead (const juce::File& trace)
{
    return trace.loadFileAsString().contains (" in F0 00 22 51 04 01 08 00 14 F7");
}
} // namespace program_testing
