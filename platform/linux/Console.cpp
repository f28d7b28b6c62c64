/*
 * Terminal helpers for Linux. useUtf8 does nothing here. The working folder is read with getcwd
 * and passed through the strict text check. StopWatch puts its handler on SIGINT and SIGTERM,
 * which records the signal and calls the given stop function, and restores the previous actions
 * when it is destroyed.
 */
#include "platform/Console.h"

#include "platform/StrictText.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace console
{
void useUtf8() {}

std::optional<juce::File> workingFolder()
{
    char folder[PATH_MAX];
    // getcwd fails, among other cases, when the path does not fit in PATH_MAX bytes; that gives
    // nothing.
    if (getcwd (folder, sizeof (folder)) == nullptr)
        return std::nullopt;
    const auto text = textFromOutside (folder, std::strlen (folder));
    if (! text)
        return std::nullopt;
    return juce::File (*text);
}

bool isTerminal (std::FILE* stream)
{
    return isatty (fileno (stream)) == 1;
}

namespace
{
std::atomic<int> caughtSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "set from a signal handler");
void (*stopHandler)() = nullptr;
struct sigaction previousInt {}, previousTerm {};

void handle (int signal)
{
    // The signal is stored before stopHandler runs, so a stop function that calls caught() already
    // sees it.
    caughtSignal.store (signal);
    if (stopHandler != nullptr)
        stopHandler();
}
} // namespace

StopWatch::StopWatch (void (*onStop)())
{
    // Resetting here keeps a signal caught under an earlier StopWatch from being reported.
    caughtSignal = 0;
    stopHandler = onStop;
    struct sigaction action {};
    action.sa_handler = &handle;
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, &previousInt);
    sigaction (SIGTERM, &action, &previousTerm);
}

StopWatch::~StopWatch()
{
    sigaction (SIGINT, &previousInt, nullptr);
    sigaction (SIGTERM, &previousTerm, nullptr);
    stopHandler = nullptr;
}

StopWatch::Request StopWatch::caught()
{
    switch (caughtSignal.load())
    {
        case 0: return Request::none;
        case SIGTERM: return Request::terminate;
        default: return Request::interrupt;
    }
}
} // namespace console
