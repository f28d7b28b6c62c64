#include "platform/SingleInstance.h"

#include "platform/StrictText.h"

#include <windows.h>

namespace
{
constexpr size_t maxMessage = 64 * 1024;
constexpr DWORD clientTimeoutMs = 2000; // a slow or silent client must not stall the next start

// Waits for an overlapped operation, at most `timeoutMs`, or until `stop` is
// set; cancels it otherwise. The bytes it moved, or nothing.
std::optional<DWORD> finish (HANDLE pipe, OVERLAPPED& operation, HANDLE stop, DWORD timeoutMs)
{
    const HANDLE events[] { operation.hEvent, stop };
    if (WaitForMultipleObjects (2, events, FALSE, timeoutMs) != WAIT_OBJECT_0)
    {
        CancelIo (pipe);
        DWORD ignored = 0;
        GetOverlappedResult (pipe, &operation, &ignored, TRUE); // the cancel has landed
        return std::nullopt;
    }
    DWORD moved = 0;
    if (! GetOverlappedResult (pipe, &operation, &moved, FALSE))
        return std::nullopt;
    return moved;
}

std::wstring currentUserName()
{
    wchar_t name[257] {};
    DWORD size = 257;
    return GetUserNameW (name, &size) ? std::wstring (name) : std::wstring (L"unknown");
}
} // namespace

SingleInstanceChannel::SingleInstanceChannel (const juce::String& programName)
{
    DWORD session = 0;
    ProcessIdToSessionId (GetCurrentProcessId(), &session);
    // Pipe names are one namespace for the whole computer: the user and the
    // session make it one instance per user and session.
    pipeName = L"\\\\.\\pipe\\" + std::wstring (programName.removeCharacters (" /\\").toWideCharPointer()) + L"-"
               + std::to_wstring (session) + L"-" + currentUserName();
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopping = true;
    if (stopEvent != nullptr)
        SetEvent (stopEvent);
    if (thread.joinable())
        thread.join();
    if (pipe != nullptr)
        CloseHandle (pipe);
    if (stopEvent != nullptr)
        CloseHandle (stopEvent);
}

bool SingleInstanceChannel::listen (std::function<void (const juce::String&)> onMessage)
{
    // A running instance's pipe is there (free, or busy with a client): this
    // is a later start. Asked before making the pipe, because under Wine a
    // failed attempt to make it ends the running instance's wait for a client.
    if (WaitNamedPipeW (pipeName.c_str(), 1) || GetLastError() == ERROR_SEM_TIMEOUT)
        return false;
    // The first instance of the pipe is ours alone: a second start's listen fails.
    const HANDLE created = CreateNamedPipeW (pipeName.c_str(),
                                             PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                             1, 0, (DWORD) maxMessage, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return false;
    pipe = created;
    stopEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    handler = std::move (onMessage);
    thread = std::thread ([this] { acceptLoop(); });
    return true;
}

void SingleInstanceChannel::acceptLoop()
{
    // An event of its own for each operation: a late signal of one can never
    // end the wait for the next.
    struct Operation
    {
        Operation() { overlapped.hEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr); }
        ~Operation() { CloseHandle (overlapped.hEvent); }
        OVERLAPPED overlapped {};
    };
    while (! stopping)
    {
        bool connected = false;
        {
            Operation connecting;
            if (ConnectNamedPipe (pipe, &connecting.overlapped))
                connected = true;
            else if (GetLastError() == ERROR_PIPE_CONNECTED)
                connected = true;
            else if (GetLastError() == ERROR_IO_PENDING)
                connected = finish (pipe, connecting.overlapped, stopEvent, INFINITE).has_value();
        }
        if (stopping)
            break;

        std::string message;
        char buffer[1024];
        while (connected && message.size() < maxMessage)
        {
            Operation reading;
            if (! ReadFile (pipe, buffer, sizeof (buffer), nullptr, &reading.overlapped)
                && GetLastError() != ERROR_IO_PENDING)
                break; // the client has closed its end, or failed
            const auto moved = finish (pipe, reading.overlapped, stopEvent, clientTimeoutMs);
            if (! moved || *moved == 0)
                break;
            message.append (buffer, *moved);
        }
        DisconnectNamedPipe (pipe);
        // Any program of this user may connect: what is not text is not ours.
        // Nor is nothing: every start sends at least the program's name (and
        // Wine ends a pending connect when another start fails to make the pipe).
        const auto text = textFromOutside (message);
        if (! stopping && handler && text && text->isNotEmpty())
            handler (*text);
    }
}

bool SingleInstanceChannel::sendToRunningInstance (const juce::String& message) const
{
    HANDLE client = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 4 && client == INVALID_HANDLE_VALUE; ++attempt)
    {
        client = CreateFileW (pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE && GetLastError() != ERROR_PIPE_BUSY)
            return false; // nobody listens
        // Busy: the running instance is with another client, for a while at most.
        if (client == INVALID_HANDLE_VALUE)
            WaitNamedPipeW (pipeName.c_str(), clientTimeoutMs);
    }
    if (client == INVALID_HANDLE_VALUE)
        return false;
    const auto text = message.toStdString();
    DWORD written = 0;
    const bool sent = WriteFile (client, text.data(), (DWORD) text.size(), &written, nullptr) && written == text.size();
    CloseHandle (client);
    return sent;
}
