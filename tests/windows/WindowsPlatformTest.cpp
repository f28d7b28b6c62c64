// The Windows halves of the platform layer that no shared suite reaches: the
// single-instance pipe and the console's stop requests.

#include "TestSupport.h"

#include "platform/Console.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>

using namespace testing_support;

namespace
{
bool underWine() { return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr; }
} // namespace

TEST (SingleInstanceChannel, TheFirstListensALaterStartHandsOverItsCommandLine)
{
    if (underWine())
        GTEST_SKIP() << "under Wine (8) two starts right after a failed listen in one process lose a message now and "
                        "then (about one run in three): the Wine stage checks a real second start of the installed "
                        "program instead";
    SingleInstanceChannel running ("Quarzwell Connection Test");
    std::mutex mutex;
    juce::StringArray heard;
    ASSERT_TRUE (running.listen ([&] (const juce::String& message) {
        std::lock_guard<std::mutex> lock (mutex);
        heard.add (message);
    }));

    // A second start finds the pipe taken, and tells the first.
    SingleInstanceChannel second ("Quarzwell Connection Test");
    EXPECT_FALSE (second.listen ([] (const juce::String&) {}));
    const juce::String commandLine (juce::CharPointer_UTF8 ("Quarzwell Connection/C:\\Users\\m\xc3\xbcller\\Bass.preset"));
    EXPECT_TRUE (second.sendToRunningInstance (commandLine));
    EXPECT_TRUE (second.sendToRunningInstance ("Quarzwell Connection/"));
    ASSERT_TRUE (waitUntil ([&] { std::lock_guard<std::mutex> lock (mutex); return heard.size() == 2; }, 10000));
    EXPECT_EQ (heard[0], commandLine);
    EXPECT_EQ (heard[1], "Quarzwell Connection/");

    // Another program's name is another channel: nobody listens there.
    SingleInstanceChannel other ("Another Program Test");
    EXPECT_FALSE (other.sendToRunningInstance ("x"));
}

TEST (SingleInstanceChannel, WhatIsNotTextOrTooSlowIsNotHandedOn)
{
    SingleInstanceChannel running ("Quarzwell Strict Test");
    std::mutex mutex;
    juce::StringArray heard;
    ASSERT_TRUE (running.listen ([&] (const juce::String& message) {
        std::lock_guard<std::mutex> lock (mutex);
        heard.add (message);
    }));

    DWORD session = 0;
    ProcessIdToSessionId (GetCurrentProcessId(), &session);
    wchar_t user[257] {};
    DWORD size = 257;
    GetUserNameW (user, &size);
    const auto pipe = L"\\\\.\\pipe\\QuarzwellStrictTest-" + std::to_wstring (session) + L"-" + user;
    auto sendBytes = [&] (const std::string& bytes, bool keepOpen) {
        HANDLE client = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < 3 && client == INVALID_HANDLE_VALUE; ++attempt)
            if ((client = CreateFileW (pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
                == INVALID_HANDLE_VALUE)
                WaitNamedPipeW (pipe.c_str(), 5000); // busy with the client before
        EXPECT_NE (client, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile (client, bytes.data(), (DWORD) bytes.size(), &written, nullptr);
        return keepOpen ? client : (CloseHandle (client), INVALID_HANDLE_VALUE);
    };
    sendBytes ("not \xe0\x8f\x91 text", false); // an overlong form
    // A client that writes and then stays silent is given up after a while,
    // and the next start is heard all the same.
    const HANDLE silent = sendBytes ("half", true);
    SingleInstanceChannel later ("Quarzwell Strict Test");
    EXPECT_TRUE (later.sendToRunningInstance ("Quarzwell Connection/after"));
    ASSERT_TRUE (waitUntil ([&] { std::lock_guard<std::mutex> lock (mutex); return heard.contains ("Quarzwell Connection/after"); }, 15000));
    CloseHandle (silent);
    std::lock_guard<std::mutex> lock (mutex);
    EXPECT_FALSE (heard.contains ("not \xe0\x8f\x91 text"));
}

namespace
{
std::atomic<int> stopsHeard { 0 };
void countStop() { ++stopsHeard; }
} // namespace

// Ctrl-C reaches the watch through the console's control handler; outside a
// watch nothing is caught.
TEST (ConsoleStopWatch, CtrlCDuringAWatchIsCaughtAndTold)
{
    stopsHeard = 0;
    {
        const console::StopWatch watch (&countStop);
        EXPECT_EQ (console::StopWatch::caught(), console::StopWatch::Request::none);
        if (! GenerateConsoleCtrlEvent (CTRL_C_EVENT, 0))
        {
            ASSERT_TRUE (underWine()) << "Ctrl-C could not be sent (error " << GetLastError() << ")";
            GTEST_SKIP() << "under Wine, GenerateConsoleCtrlEvent cannot send Ctrl-C (error " << GetLastError()
                         << "); the Wine stage sends the tool a Ctrl-C from the Linux side instead";
        }
        ASSERT_TRUE (waitUntil ([] { return stopsHeard.load() == 1; }, 10000));
        EXPECT_EQ (console::StopWatch::caught(), console::StopWatch::Request::interrupt);
    }
    const console::StopWatch next;
    EXPECT_EQ (console::StopWatch::caught(), console::StopWatch::Request::none) << "a new watch starts afresh";
}
