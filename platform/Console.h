#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <optional>

// What the command-line tool needs of its console and process, one half per
// operating system (platform/linux, platform/windows).
namespace console
{
// What the tool writes is the same bytes on every system: UTF-8, lines ended
// by a line feed alone. On Windows the console's code page is set to UTF-8
// and the standard output and error are not translated (a console shows a
// line feed as a new line all the same); Linux needs nothing.
void useUtf8();

// The working folder; nothing when its path is not text.
std::optional<juce::File> workingFolder();

bool isTerminal (std::FILE* stream);

// Requests to stop the program while a long job runs: Ctrl-C (and SIGTERM on
// Linux; Ctrl-Break and closing the console window on Windows). While a watch
// lives, such a request calls `onStop` at once (from a signal handler or the
// system's own thread: it may only set atomic flags) and is kept for the job
// to read; otherwise the requests keep their usual effect. On Windows a
// closing console ends the process once the handler returns: the handler
// waits, a few seconds at most, for the watch to end, so the job can stop its
// transfer cleanly first.
class StopWatch
{
public:
    enum class Request { none, interrupt, terminate };

    explicit StopWatch (void (*onStop)() = nullptr);
    ~StopWatch();

    static Request caught();

    StopWatch (const StopWatch&) = delete;
    StopWatch& operator= (const StopWatch&) = delete;
};
} // namespace console
