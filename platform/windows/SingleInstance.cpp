#include "platform/SingleInstance.h"

#include "platform/StrictText.h"

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr size_t maxMessage = 64 * 1024;
constexpr DWORD clientTimeoutMs = 2000; // a slow or silent client must not stall the next start
// Names tried in turn when another user holds ours: binding all of them is
// needed to keep the program unguarded, and it still runs then.
constexpr int alternatives = 8;
// The pipe takes one client at a time, each for `clientTimeoutMs` at most: a
// later start that finds it busy waits that long for it, and looks again this
// many times (a start that made the pipe meanwhile is met the same way).
constexpr int claimAttempts = 8;
constexpr DWORD claimPauseMs = 10;
// Every message begins with this byte: a connection that ends before it (Wine
// ends a pending connect when another process fails to make the pipe) is
// nobody's start, while an empty command line still is one.
constexpr char messageStart = '\x02';

struct OwnedHandle
{
    explicit OwnedHandle (HANDLE h = nullptr) : handle (h) {}
    ~OwnedHandle()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
    }
    OwnedHandle (const OwnedHandle&) = delete;
    OwnedHandle& operator= (const OwnedHandle&) = delete;
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    HANDLE handle;
};

// An event of its own for each pipe operation: a late signal of one can never
// end the wait for the next.
struct Operation
{
    Operation() { overlapped.hEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr); }
    ~Operation() { CloseHandle (overlapped.hEvent); }
    OVERLAPPED overlapped {};
};

// Waits for an overlapped operation, at most `timeoutMs`, or until `stop` (if
// any) is set; cancels it otherwise. The bytes it moved, or nothing.
std::optional<DWORD> finish (HANDLE pipe, OVERLAPPED& operation, HANDLE stop, DWORD timeoutMs)
{
    const HANDLE events[] { operation.hEvent, stop };
    if (WaitForMultipleObjects (stop != nullptr ? 2 : 1, events, FALSE, timeoutMs) != WAIT_OBJECT_0)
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

// The user a process runs as (its token's security id), or nothing.
std::vector<BYTE> userOfProcess (HANDLE process)
{
    HANDLE token = nullptr;
    if (! OpenProcessToken (process, TOKEN_QUERY, &token))
        return {};
    const OwnedHandle owned (token);
    DWORD size = 0;
    GetTokenInformation (token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer (size);
    if (size == 0 || ! GetTokenInformation (token, TokenUser, buffer.data(), size, &size))
        return {};
    const auto* sid = static_cast<PSID> (reinterpret_cast<TOKEN_USER*> (buffer.data())->User.Sid);
    const auto* bytes = static_cast<const BYTE*> (sid);
    return std::vector<BYTE> (bytes, bytes + GetLengthSid (const_cast<PSID> (sid)));
}

const std::vector<BYTE>& thisUser()
{
    static const auto user = userOfProcess (GetCurrentProcess());
    return user;
}

bool processBelongsToThisUser (ULONG processId)
{
    const OwnedHandle process (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process.valid() && ! thisUser().empty() && userOfProcess (process.handle) == thisUser();
}

std::string thisUserText()
{
    if (thisUser().empty())
        return "unknown";
    wchar_t* text = nullptr;
    if (! ConvertSidToStringSidW (const_cast<BYTE*> (thisUser().data()), &text))
        return "unknown";
    const auto bytes = utf8BytesFromUtf16 (reinterpret_cast<const char16_t*> (text), wcslen (text));
    LocalFree (text);
    return bytes;
}

std::wstring wide (const std::string& utf8) { return juce::String::fromUTF8 (utf8.c_str()).toWideCharPointer(); }

// Who holds a pipe name.
enum class Holder
{
    none,      // nobody
    thisUser,  // a running instance: `connected` is open to it
    otherUser, // another user's pipe: not ours to talk to
    busy       // with another client: asked again later
};

Holder holderOf (const std::wstring& name, HANDLE& connected)
{
    connected = INVALID_HANDLE_VALUE;
    // Writing needs this user's own pipe: the default security of a pipe
    // lets other users read at most.
    const HANDLE client = CreateFileW (name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                       nullptr);
    if (client == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Holder::none;
        return error == ERROR_PIPE_BUSY ? Holder::busy : Holder::otherUser;
    }
    // A pipe whose maker gave everyone the right to write: its holder is asked.
    ULONG server = 0;
    if (! GetNamedPipeServerProcessId (client, &server) || ! processBelongsToThisUser (server))
    {
        CloseHandle (client); // it receives nothing
        return Holder::otherUser;
    }
    connected = client;
    return Holder::thisUser;
}

void sendAndClose (HANDLE client, const juce::String& message)
{
    const OwnedHandle owned (client);
    const auto text = messageStart + message.toStdString().substr (0, maxMessage - 1);
    Operation writing;
    if (WriteFile (client, text.data(), (DWORD) text.size(), nullptr, &writing.overlapped)
        || GetLastError() == ERROR_IO_PENDING)
        finish (client, writing.overlapped, nullptr, clientTimeoutMs); // a running instance that does not read does not hold this start
}
} // namespace

SingleInstanceChannel::SingleInstanceChannel (const juce::String& programName, const juce::String& identity)
{
    DWORD session = 0;
    ProcessIdToSessionId (GetCurrentProcessId(), &session);
    // Pipe names are one namespace for the whole computer: the user and the
    // session make it one instance per user and session.
    baseName = "\\\\.\\pipe\\" + programName.removeCharacters (" /\\").toStdString() + "-" + std::to_string (session)
               + "-" + thisUserText() + (identity.isEmpty() ? std::string() : "-" + identity.toStdString());
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stop();
}

std::string SingleInstanceChannel::addressFor (int alternative) const
{
    return alternative == 0 ? baseName : baseName + "." + std::to_string (alternative);
}

SingleInstanceChannel::Start SingleInstanceChannel::claimOrHandOver (const juce::String& message)
{
    for (int attempt = 0; attempt < claimAttempts; ++attempt)
    {
        // Every name is looked at before one is taken: a running instance may
        // hold a later one, taken while another user held an earlier one.
        // The pipe is made only when nobody holds it: under Wine a failed
        // attempt to make it ends the running instance's wait for a client.
        int firstFree = -1, busy = -1;
        for (int i = 0; i < alternatives; ++i)
        {
            HANDLE connected = INVALID_HANDLE_VALUE;
            switch (holderOf (wide (addressFor (i)), connected))
            {
                case Holder::thisUser:
                    sendAndClose (connected, message);
                    return Start::handedOver;
                case Holder::none:
                    if (firstFree < 0)
                        firstFree = i;
                    break;
                case Holder::busy:
                    busy = i;
                    break;
                case Holder::otherUser:
                    break;
            }
        }
        // A busy pipe may be a running instance of ours: it is asked again,
        // unless this is the last look.
        if (firstFree >= 0 && (busy < 0 || attempt == claimAttempts - 1))
        {
            // The first instance of the pipe is ours alone: another start's attempt fails.
            const HANDLE created = CreateNamedPipeW (
                wide (addressFor (firstFree)).c_str(),
                PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, (DWORD) maxMessage,
                0, nullptr);
            if (created != INVALID_HANDLE_VALUE)
            {
                pipe = created;
                stopEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
                return Start::first;
            }
            // another start took it meanwhile: look again
        }
        else if (firstFree < 0 && busy < 0)
            return Start::unguarded; // every name held by other users
        if (busy >= 0)
            WaitNamedPipeW (wide (addressFor (busy)).c_str(), clientTimeoutMs);
        else
            Sleep (claimPauseMs);
    }
    return Start::unguarded;
}

void SingleInstanceChannel::startListening (std::function<void (const juce::String&)> onMessage)
{
    if (pipe == nullptr || thread.joinable())
        return;
    handler = std::move (onMessage);
    thread = std::thread ([this] { acceptLoop(); });
}

void SingleInstanceChannel::stop()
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
    pipe = nullptr;
    stopEvent = nullptr;
}

void SingleInstanceChannel::acceptLoop()
{
    // Only this user (and the computer's administrators) may write to the
    // pipe, by its default security: what arrives is this user's.
    while (! stopping)
    {
        bool connected = false;
        {
            Operation connecting;
            // A start that came before the listening did is connected (or has
            // gone already: ERROR_NO_DATA) and its message waits in the pipe.
            if (ConnectNamedPipe (pipe, &connecting.overlapped) || GetLastError() == ERROR_PIPE_CONNECTED
                || GetLastError() == ERROR_NO_DATA)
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
        if (message.empty() || message.front() != messageStart)
            continue;
        // Any program of this user may connect: what is not text is not ours.
        const auto text = textFromOutside (message.substr (1));
        if (! stopping && handler && text)
            handler (*text);
    }
}
