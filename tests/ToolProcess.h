#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

// A program (the command-line tool) as a child process of a test: its
// arguments and environment given as bytes, so that a test can hand it what
// is not text (on Windows the bytes are read as UTF-8 in which a lone
// surrogate may stand, the only way a wide string fails to be text there),
// its standard input read from a file, its output and error written to files.
// One half per operating system: tests/linux, tests/windows.
class ToolProcess
{
public:
    ToolProcess() = default;
    ~ToolProcess(); // ends it if it still runs

    bool start (const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const juce::File& input, const juce::File& output,
                const juce::File& error);
    // Why the last start failed: the step and the system's error.
    const std::string& whyNotStarted() const { return failure; }

    // Its exit code once it has ended, waiting `boundMs` at most; nothing
    // while it still runs. A process ended by a signal gives 128 + the signal.
    std::optional<int> waitForExit (int boundMs);
    void forceEnd();

    // Ctrl-C: SIGINT on Linux; on Windows Ctrl-Break to its process group
    // (Ctrl-C does not reach another group there).
    bool interrupt();
    // SIGTERM; Windows has nothing of the kind.
    bool terminate();

    // Wine (8) does not deliver Ctrl-Break to another process group: when
    // interrupt() fails there, this says so; empty everywhere else.
    static std::string whyInterruptCannotBeSent();

    // This process's environment, NAME=VALUE each.
    static std::vector<std::string> currentEnvironment();

    ToolProcess (const ToolProcess&) = delete;
    ToolProcess& operator= (const ToolProcess&) = delete;

private:
#if JUCE_WINDOWS
    void* process = nullptr; // its HANDLE
    unsigned long id = 0;
#else
    int pid = -1;
#endif
    std::optional<int> exitCode;
    std::string failure;
};
