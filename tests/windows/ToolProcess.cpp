/*
 * Runs a tool as a Windows child process for the tests. start builds a quoted UTF-16 command line
 * and an environment block, opens the three files as inheritable standard handles, and creates the
 * process in a process group of its own. The process handle and id it keeps serve waitForExit,
 * forceEnd and interrupt. Once read, the exit code is kept, so later waits return it without
 * waiting again. failure holds the first error of the last start, and the destructor ends a
 * process whose exit was never seen.
 */
#include "../ToolProcess.h"

#include <windows.h>

namespace
{
// UTF-8 bytes to UTF-16, a lone surrogate's three bytes (ED A0 80 to ED BF BF)
// taken as that surrogate: how a test hands over a wide string that is not text.
std::wstring wideFrom (const std::string& bytes)
{
    std::wstring wide;
    for (size_t i = 0; i < bytes.size();)
    {
        const auto b = (unsigned char) bytes[i];
        // The lead byte gives the sequence length and its own payload bits. For example, ED A0 80
        // has length 3 and builds 0xD, then 0x360, then 0xD800, which is stored as that one lone
        // surrogate.
        const int length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1fu) : length == 3 ? (b & 0x0fu) : (b & 0x07u);
        for (int k = 1; k < length && i + (size_t) k < bytes.size(); ++k)
            c = (c << 6) | ((unsigned char) bytes[i + (size_t) k] & 0x3fu);
        i += (size_t) length;
        // Code points above U+FFFF become a pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
        if (c >= 0x10000)
        {
            wide += (wchar_t) (0xd800 + ((c - 0x10000) >> 10));
            wide += (wchar_t) (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
            wide += (wchar_t) c;
    }
    return wide;
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// space, a tab or a quote; backslashes doubled before a quote.
std::wstring quoted (const std::wstring& argument)
{
    // An empty argument is still quoted, so it survives as an argument of its own.
    if (! argument.empty() && argument.find_first_of (L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (auto c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled and one more escapes
        // the quote, so a\"b becomes "a\\\"b".
        text.append (c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes are doubled so that the closing quote stays a quote.
    text.append (backslashes * 2, L'\\');
    return text + L"\"";
}

HANDLE openInherited (const juce::File& file, bool forWriting)
{
    // The handle is inheritable so that CreateProcessW can pass it to the child. Output files are
    // created or truncated, while the input file must already exist.
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    return CreateFileW (file.getFullPathName().toWideCharPointer(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, forWriting ? CREATE_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

ToolProcess::~ToolProcess()
{
    if (process != nullptr && ! exitCode)
        forceEnd();
    if (process != nullptr)
        CloseHandle (process);
}

bool ToolProcess::start (const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const juce::File& input,
                         const juce::File& output, const juce::File& error)
{
    std::wstring commandLine = quoted (wideFrom (program));
    for (auto& a : arguments)
        commandLine += L" " + quoted (wideFrom (a));
    std::wstring block;
    for (auto& entry : environment)
        block += wideFrom (entry) + L'\0';
    block += L'\0';

    // Each step's error as it happens: a later call may set another.
    failure.clear();
    // All three files are opened even after one fails, so the loop below can close whichever
    // succeeded; only the first error is kept.
    auto open = [this] (const juce::File& file, bool forWriting) {
        const HANDLE h = openInherited (file, forWriting);
        if (h == INVALID_HANDLE_VALUE && failure.empty())
            failure = "opening " + file.getFullPathName().toStdString() + ": error " + std::to_string (GetLastError());
        return h;
    };
    const HANDLE in = open (input, false), out = open (output, true), err = open (error, true);
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info {};
    bool started = failure.empty();
    // A new process group makes the child's id the group id that interrupt sends Ctrl-Break to.
    if (started && ! CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                     CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, block.data(), nullptr,
                                     &startup, &info))
    {
        failure = "CreateProcess: error " + std::to_string (GetLastError());
        started = false;
    }
    // The parent's copies are closed either way, since a started child holds its own inherited
    // ones.
    for (auto h : { in, out, err })
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle (h);
    if (! started)
        return false;
    CloseHandle (info.hThread);
    process = info.hProcess;
    id = info.dwProcessId;
    return true;
}

std::optional<int> ToolProcess::waitForExit (int boundMs)
{
    // A timeout leaves exitCode empty, so the caller gets no value and may wait again.
    if (! exitCode && process != nullptr && WaitForSingleObject (process, (DWORD) boundMs) == WAIT_OBJECT_0)
    {
        DWORD code = 0;
        GetExitCodeProcess (process, &code);
        exitCode = (int) code;
    }
    return exitCode;
}

void ToolProcess::forceEnd()
{
    // Waiting records the exit code, so the destructor does not end the process a second time.
    TerminateProcess (process, 137);
    waitForExit (10000);
}

bool ToolProcess::interrupt() { return GenerateConsoleCtrlEvent (CTRL_BREAK_EVENT, id) != 0; }

bool ToolProcess::terminate() { return false; }

std::string ToolProcess::whyInterruptCannotBeSent()
{
    // The error is read before the calls below can overwrite it. Wine is recognised by the export
    // its ntdll has; outside Wine no reason is given.
    const auto error = GetLastError();
    if (GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") == nullptr)
        return {};
    return "under Wine, GenerateConsoleCtrlEvent cannot send Ctrl-Break to the tool (error " + std::to_string (error)
           + "); the Wine stage sends the tool a Ctrl-C from the Linux side instead";
}

std::vector<std::string> ToolProcess::currentEnvironment()
{
    std::vector<std::string> entries;
    if (auto* block = GetEnvironmentStringsW())
    {
        // Entries follow one another, each ending in a NUL, until an empty entry ends the block.
        for (auto* entry = block; *entry != 0; entry += wcslen (entry) + 1)
            entries.push_back (juce::String (entry).toStdString());
        FreeEnvironmentStringsW (block);
    }
    return entries;
}
