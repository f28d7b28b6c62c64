/*
 * Switches the console to raw UTF-8 output, reads the working folder as text and tells whether a
 * stream is a terminal. A StopWatch installs a control handler that shares file-wide state with
 * it: the handler records an interrupt that caught() reads, calls onStop, and for closing events
 * waits up to 4 s for the destructor's signal.
 */
#include "platform/Console.h"

#include "platform/StrictText.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>

namespace console
{
void useUtf8()
{
    SetConsoleOutputCP (CP_UTF8);
    SetConsoleCP (CP_UTF8);
    // Pending output is flushed before the streams turn binary, so it leaves in the mode it was
    // written in.
    std::fflush (stdout);
    std::fflush (stderr);
    _setmode (_fileno (stdout), _O_BINARY);
    _setmode (_fileno (stderr), _O_BINARY);
}

std::optional<juce::File> workingFolder()
{
    const DWORD needed = GetCurrentDirectoryW (0, nullptr);
    if (needed == 0)
        return std::nullopt;
    std::wstring folder (needed, L'\0');
    const DWORD length = GetCurrentDirectoryW (needed, folder.data());
    // The first call counts the terminator and the second does not. A length at or above needed
    // means the folder changed between the calls and grew.
    if (length == 0 || length >= needed)
        return std::nullopt;
    const auto text = textFromOutside (utf8BytesFromUtf16 (reinterpret_cast<const char16_t*> (folder.data()), length));
    if (! text)
        return std::nullopt;
    return juce::File (*text);
}

bool isTerminal (std::FILE* stream)
{
    return _isatty (_fileno (stream)) != 0;
}

namespace
{
std::atomic<int> caughtRequest { 0 }; // a StopWatch::Request
void (*stopHandler)() = nullptr;
HANDLE watchEnded = nullptr;

// Runs on a thread of the system's, not in a signal handler.
BOOL WINAPI handle (DWORD event)
{
    switch (event)
    {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    // Set before onStop runs, so anything it triggers already sees the interrupt through caught().
    caughtRequest = (int) StopWatch::Request::interrupt;
    if (stopHandler != nullptr)
        stopHandler();
    // The process ends when this returns from a close; Windows allows 5 s.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && watchEnded != nullptr)
        WaitForSingleObject (watchEnded, 4000);
    return TRUE;
}
} // namespace

// The state is file-wide, so a later StopWatch replaces onStop. The event is made once and then
// only reset, so a new watch's closing handler waits again.
StopWatch::StopWatch (void (*onStop)())
{
    caughtRequest = (int) Request::none;
    stopHandler = onStop;
    if (watchEnded == nullptr)
        watchEnded = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent (watchEnded);
    SetConsoleCtrlHandler (&handle, TRUE);
}

StopWatch::~StopWatch()
{
    // The handler is removed before onStop is cleared, and the event is set last to release a
    // handler still waiting on it.
    SetConsoleCtrlHandler (&handle, FALSE);
    stopHandler = nullptr;
    if (watchEnded != nullptr)
        SetEvent (watchEnded); // kept: a closing console's handler may still wait on it
}

StopWatch::Request StopWatch::caught()
{
    return (Request) caughtRequest.load();
}
} // namespace console
