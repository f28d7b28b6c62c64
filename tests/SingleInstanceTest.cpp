/*
 * Tests the single-instance channel: the first channel for a program name and identity claims the
 * name and listens, and each later one hands its message over and reports handedOver.
 * RunningInstance claims and then listens in its constructor, and Received collects what the
 * channel's thread delivers, so tests wait on it with a 30-second limit instead of sleeping. Where
 * another user account can be used, forked children switch to it, either to hold the channel's
 * abstract socket name before the program starts or to connect to a running instance. Those tests
 * check that no bytes pass between the two users in either direction. The last test checks how the
 * identity is read from an environment variable.
 */
#include "OtherUser.h"
#include "ScopedEnvironment.h"

#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <vector>

namespace
{
// A program name of this test process's own: no other process, a test or a
// program, shares its channels.
const juce::String program = "Quarzwell Test " + juce::String ((int) getpid());

// The messages a running instance was handed, as its channel's thread delivers them.
struct Received
{
    // Appends under the mutex and wakes every waiter, so a waitFor blocked on the test thread
    // checks its count again after each message.
    void add (const juce::String& message)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.add (message);
        arrived.notify_all();
    }

    // Returns true as soon as at least count messages are there, and false after 30 seconds
    // without them. The predicate form also returns at once for messages that came before the
    // call, and it ignores spurious wake-ups.
    bool waitFor (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return arrived.wait_for (lock, std::chrono::seconds (30), [&] { return messages.size() >= count; });
    }

    // Returns a copy taken under the lock, so the test compares a snapshot that the channel's
    // thread can't change while it reads.
    juce::StringArray all()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    juce::StringArray messages;
};

// The running instance of an identity, listening.
struct RunningInstance
{
    explicit RunningInstance (const juce::String& identity = "tests") : channel (program, identity)
    {
        // The result is kept for the test to check. "first" is only the message handed over when
        // another instance already holds the name.
        start = channel.claimOrHandOver ("first");
        // Listening starts only after the claim. Members are built before the constructor body
        // runs, so received exists before the callback can reach it.
        channel.startListening ([this] (const juce::String& m) { received.add (m); });
    }

    SingleInstanceChannel channel;
    SingleInstanceChannel::Start start;
    Received received;
};

// Plays one later start of the program: a fresh channel for the same program and identity claims
// or hands message over. It is destroyed on return, so each call is a separate start.
SingleInstanceChannel::Start startWith (const juce::String& message, const juce::String& identity = "tests")
{
    SingleInstanceChannel later (program, identity);
    return later.claimOrHandOver (message);
}

// An abstract socket address written from its definition: a zero byte, then the name.
sockaddr_un abstractAddress (const std::string& name, socklen_t& length)
{
    // Zero-initialised, so sun_path[0] stays the zero byte that makes the name abstract, and
    // nothing is created on disk.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path + 1, name.data(), name.size());
    // The length covers only the family, the leading zero and the name, because an abstract name
    // has no terminator and any further bytes would count as part of it. A 10-byte name gives
    // offsetof(sun_path) + 11.
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Checks for the child's exit every 10 ms for up to 3000 rounds, about 30 seconds. After that it
// kills and reaps the child so no zombie is left, and returns false so the caller's assertion
// fails.
bool waitForChild (pid_t pid, int& status)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return true;
        poll (nullptr, 0, 10);
    }
    kill (pid, SIGKILL);
    waitpid (pid, &status, 0);
    return false;
}

// A process of the user nobody listening on `name` (before any instance of
// ours), counting the bytes that reach it until it is stopped.
class ForeignListener
{
public:
    explicit ForeignListener (const std::string& name)
    {
        // If a pipe can't be made, pid stays -1 and listening stays false, so the test's assertion
        // fails and stop returns at once.
        if (pipe (readyPipe) != 0 || pipe (stopPipe) != 0)
            return;
        socklen_t length = 0;
        const auto address = abstractAddress (name, length);
        pid = fork();
        if (pid == 0)
            listenInChild (address, length); // never returns
        // The parent closes the pipe ends only the child uses. Because of this, a child that dies
        // before writing makes the read below return end of file instead of blocking forever.
        close (readyPipe[1]);
        close (stopPipe[0]);
        char bound = 0;
        // Blocks until the child reports whether it could bind and listen as the other user. A
        // child that dies first gives a read of 0, and listening stays false.
        listening = read (readyPipe[0], &bound, 1) == 1 && bound == 1;
    }

    ~ForeignListener() { stop(); }

    // Stops it; what it received.
    long stop()
    {
        // A second call, including the destructor's, returns the stored count. received stays -1
        // when no child was started.
        if (pid <= 0)
            return received;
        // Closing the parent's write end of stopPipe, the only one still open, wakes the child's
        // poll. The child then leaves its loop and writes its byte count back on readyPipe.
        close (stopPipe[1]);
        long count = -1;
        // If the count can't be read whole, received stays -1, so the test's comparison with 0
        // fails instead of passing on silence.
        if (read (readyPipe[0], &count, sizeof (count)) == (ssize_t) sizeof (count))
            received = count;
        int status = 0;
        waitForChild (pid, status);
        close (readyPipe[0]);
        pid = -1;
        return received;
    }

    bool listening = false;

private:
    [[noreturn]] void listenInChild (const sockaddr_un& address, socklen_t length)
    {
        close (readyPipe[0]);
        close (stopPipe[1]);
        // The socket is made only after the switch to the other user succeeds, so that user owns
        // it. A failed switch leaves fd at -1 and bound at 0.
        const int fd = other_user::becomeInChild() ? socket (AF_UNIX, SOCK_STREAM, 0) : -1;
        char bound = fd >= 0 && bind (fd, (const sockaddr*) &address, length) == 0 && listen (fd, 4) == 0 ? 1 : 0;
        (void) ! write (readyPipe[1], &bound, 1);
        long count = 0;
        // Each round waits 100 ms at most, which caps the child's life. A failed bind skips the
        // loop and reports a count of 0.
        for (int rounds = 0; bound && rounds < 600; ++rounds) // 60 s at most
        {
            pollfd watched[] = { { fd, POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };
            poll (watched, 2, 100);
            // The stop pipe is checked before the socket, so a stop ends the loop even when a
            // connection is also waiting.
            if (watched[1].revents != 0)
                break;
            if (watched[0].revents == 0)
                continue;
            const int client = accept (fd, nullptr, nullptr);
            char buffer[256];
            pollfd in { client, POLLIN, 0 };
            // Reads one client until it has been silent for a second, has closed or has failed,
            // and adds every byte it read to count.
            for (ssize_t n; poll (&in, 1, 1000) > 0 && (n = read (client, buffer, sizeof (buffer))) > 0;)
                count += n;
            close (client);
        }
        (void) ! write (readyPipe[1], &count, sizeof (count));
        // _exit skips the atexit handlers and test-framework state that the child inherited
        // through fork.
        _exit (0);
    }

    int readyPipe[2] { -1, -1 }, stopPipe[2] { -1, -1 };
    pid_t pid = -1;
    long received = -1;
};
} // namespace

TEST (SingleInstance, ALaterStartHandsItsCommandLineOverAndTheNameIsFreeOnceTheFirstStops)
{
    auto first = std::make_unique<RunningInstance>();
    ASSERT_EQ (first->start, SingleInstanceChannel::Start::first);

    EXPECT_EQ (startWith ("--one two"), SingleInstanceChannel::Start::handedOver);
    EXPECT_EQ (startWith ("three"), SingleInstanceChannel::Start::handedOver);
    ASSERT_TRUE (first->received.waitFor (2));
    EXPECT_EQ (first->received.all(), juce::StringArray ({ "--one two", "three" }));

    // Only the channel is stopped while first still exists, so the name is shown to be freed by
    // stopping, not by destruction.
    first->channel.stop();
    RunningInstance next;
    EXPECT_EQ (next.start, SingleInstanceChannel::Start::first) << "a stopped instance gives its name up";
}

TEST (SingleInstance, EachIdentityIsAnInstanceOfItsOwn)
{
    RunningInstance musician { juce::String() }; // the default identity
    RunningInstance tests ("tests-1");
    ASSERT_EQ (musician.start, SingleInstanceChannel::Start::first);
    EXPECT_EQ (tests.start, SingleInstanceChannel::Start::first);

    // A start for "tests-1" reaches only that instance, although the default-identity instance is
    // listening at the same time.
    EXPECT_EQ (startWith ("to the tests", "tests-1"), SingleInstanceChannel::Start::handedOver);
    ASSERT_TRUE (tests.received.waitFor (1));
    EXPECT_EQ (tests.received.all(), juce::StringArray ({ "to the tests" }));
    EXPECT_TRUE (musician.received.all().isEmpty());
}

TEST (SingleInstance, AnotherUsersSocketOnTheNameNeitherStopsTheProgramNorHearsIt)
{
    if (! other_user::available())
        GTEST_SKIP() << other_user::unavailable;
    // probe is never claimed. It only yields the first address the program would bind, so the
    // squatter can take that address beforehand.
    SingleInstanceChannel probe (program, "tests");
    ForeignListener squatter (probe.firstAddress());
    ASSERT_TRUE (squatter.listening);

    RunningInstance first;
    EXPECT_EQ (first.start, SingleInstanceChannel::Start::first) << "the program runs under another name";
    EXPECT_EQ (startWith ("second start"), SingleInstanceChannel::Start::handedOver);
    ASSERT_TRUE (first.received.waitFor (1));
    EXPECT_EQ (first.received.all(), juce::StringArray ({ "second start" }));
    // stop returns how many bytes reached the squatter, and -1 if it couldn't report.
    EXPECT_EQ (squatter.stop(), 0) << "bytes of ours reached another user's socket";
}

TEST (SingleInstance, AMessageFromAnotherUserIsNotRead)
{
    if (! other_user::available())
        GTEST_SKIP() << other_user::unavailable;
    RunningInstance first;
    ASSERT_EQ (first.start, SingleInstanceChannel::Start::first);

    socklen_t length = 0;
    const auto address = abstractAddress (first.channel.firstAddress(), length);
    // The child switches to the other user and connects to the running instance's address, which
    // the parent worked out before fork.
    const pid_t intruder = fork();
    if (intruder == 0)
    {
        // The channel may close the connection before the bytes go: no SIGPIPE for that.
        const int fd = other_user::becomeInChild() ? socket (AF_UNIX, SOCK_STREAM, 0) : -1;
        const bool connected = fd >= 0 && connect (fd, (const sockaddr*) &address, length) == 0;
        if (connected)
            (void) ! send (fd, "intruder", 8, MSG_NOSIGNAL);
        // The exit code tells the parent whether the child connected, so an unreachable socket is
        // told apart from a message that was refused.
        _exit (connected ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE (waitForChild (intruder, status));
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "nobody could not reach the socket";

    // The channel takes one connection after the other: once ours is read,
    // the intruder's has been dealt with.
    EXPECT_EQ (startWith ("ours"), SingleInstanceChannel::Start::handedOver);
    // Only "ours" arrives, so the intruder's connection delivered nothing to the callback.
    ASSERT_TRUE (first.received.waitFor (1));
    EXPECT_EQ (first.received.all(), juce::StringArray ({ "ours" }));
}

TEST (SingleInstance, TheIdentityComesFromTheEnvironment)
{
    const struct
    {
        const char* value; // null: unset
        bool valid;
        const char* identity;
    } cases[] = {
        { nullptr, true, "" },
        { "", true, "" },
        { "tests-4711", true, "tests-4711" },
        { "a.b_C-9", true, "a.b_C-9" },
        { "with space", false, "" },
        { "a/b", false, "" },
        { "\xc3\xa9t\xc3\xa9", false, "" },
        { "0123456789012345678901234567890123456789012345678901234567890123", true,
          "0123456789012345678901234567890123456789012345678901234567890123" },
        { "01234567890123456789012345678901234567890123456789012345678901234", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        ScopedEnvironment environment (SingleInstanceChannel::identityVariable, c.value);
        // identity starts as "left over", so the valid empty cases show that it is overwritten
        // with an empty string, not left alone.
        juce::String identity ("left over"), error;
        ASSERT_EQ (SingleInstanceChannel::identityFromEnvironment (identity, error), c.valid);
        if (c.valid)
            EXPECT_EQ (identity, c.identity);
        else
            EXPECT_EQ (error, "The environment variable QUARZWELL_INSTANCE takes up to 64 letters, digits, dots, "
                              "dashes and underscores.");
    }
}
