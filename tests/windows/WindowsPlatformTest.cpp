// The Windows halves of the platform layer that no shared suite reaches: the
// single-instance pipe's own bytes and the console's stop requests.

#include "SingleInstanceTestSupport.h"
#include "TestSupport.h"

#include "platform/Console.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>

using namespace single_instance_test;
using namespace testing_support;

namespace
{
bool underWine() { return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr; }
} // namespace

// Only a message of a start is handed on: bytes that are not one (no start
// byte, not text) are dropped, and a client that stays silent is given up so
// that the next start is heard.
TEST (SingleInstanceChannel, WhatIsNotAStartsMessageIsNotHandedOn)
{
    RunningInstance running;
    ASSERT_EQ (running.start, SingleInstanceChannel::Start::first);
    const auto pipe = juce::String (running.channel.firstAddress()).toWideCharPointer();
    auto connect = [&] {
        HANDLE client = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < 3 && client == INVALID_HANDLE_VALUE; ++attempt)
            if ((client = CreateFileW (pipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) == INVALID_HANDLE_VALUE)
                WaitNamedPipeW (pipe, 5000); // busy with the client before
        EXPECT_NE (client, INVALID_HANDLE_VALUE);
        return client;
    };
    auto send = [&] (const std::string& bytes) {
        const HANDLE client = connect();
        DWORD written = 0;
        WriteFile (client, bytes.data(), (DWORD) bytes.size(), &written, nullptr);
        CloseHandle (client);
    };
    send ("no start byte");
    send ("\x02not \xe0\x8f\x91 text"); // an overlong form
    CloseHandle (connect()); // nothing at all
    const HANDLE silent = connect();
    DWORD written = 0;
    WriteFile (silent, "\x02half", 5, &written, nullptr);

    EXPECT_EQ (startWith ("after"), SingleInstanceChannel::Start::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return running.received.all().contains ("after"); }, 30000));
    CloseHandle (silent);
    for (const auto& message : running.received.all())
        EXPECT_TRUE (message == "after" || message == "half") << message;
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
