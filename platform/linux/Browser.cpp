#include "platform/Browser.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

extern char** environ;

namespace browser
{
namespace
{
const char* const launcherNames[] = { "xdg-open", "x-www-browser", "sensible-browser", "firefox", "chromium" };

// A launcher still running after this long has started a browser: xdg-open
// stays as long as a browser that it started in the foreground.
constexpr int settledAfterMs = 5000;

bool isExecutableFile (const juce::String& path)
{
    struct stat info {};
    return stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && access (path.toRawUTF8(), X_OK) == 0;
}

pid_t start (const juce::String& launcher, const juce::String& address)
{
    const auto name = launcher.fromLastOccurrenceOf ("/", false, false);
    char* const argv[] = { const_cast<char*> (name.toRawUTF8()), const_cast<char*> (address.toRawUTF8()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
#ifdef POSIX_SPAWN_SETSID
    // its own session: a signal to the program's terminal does not end the browser
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
#endif
    pid_t pid = -1;
    if (posix_spawn (&pid, launcher.toRawUTF8(), &actions, &attributes, argv, environ) != 0)
        pid = -1;
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

// Reaps the process if it ends within `boundMs`: its exit status (-1 when it
// did not exit normally); nothing while it still runs.
std::optional<int> reapWithin (pid_t pid, int boundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    for (;;)
    {
        int status = 0;
        const auto reaped = waitpid (pid, &status, WNOHANG);
        if (reaped == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        if (reaped < 0 && errno != EINTR)
            return -1;
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return std::nullopt;
        juce::Thread::sleep (20);
    }
}

void reap (pid_t pid)
{
    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

juce::StringArray findLaunchers()
{
    juce::StringArray found;
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto folders = juce::StringArray::fromTokens (path, ":", {});
    for (const char* name : launcherNames)
        for (const auto& folder : folders)
        {
            // only absolute folders: an empty or relative entry would mean the working folder
            if (! folder.startsWithChar ('/'))
                continue;
            const auto candidate = folder.trimCharactersAtEnd ("/") + "/" + name;
            if (isExecutableFile (candidate))
            {
                found.add (candidate);
                break;
            }
        }
    return found;
}

void open (const juce::String& address, std::function<void()> whenNoneStarted)
{
    std::thread ([launchers = findLaunchers(), address, whenNoneStarted = std::move (whenNoneStarted)] {
        for (const auto& launcher : launchers)
        {
            const auto pid = start (launcher, address);
            if (pid < 0)
                continue;
            const auto status = reapWithin (pid, settledAfterMs);
            if (! status.has_value())
            {
                reap (pid); // a browser is running: wait for it, however long
                return;
            }
            if (*status == 0)
                return;
        }
        if (whenNoneStarted)
            juce::MessageManager::callAsync (whenNoneStarted);
    }).detach();
}
} // namespace browser
