/*
 * Runs a tool as a child process on Linux using posix_spawn, with stdin, stdout and stderr
 * redirected to files. It also waits for the child, signals it, and reports the tool's exit. Here
 * pid and exitCode are the shared state. pid is set only by a successful start, and exitCode is
 * set once waitpid has reaped the child. The destructor uses the pair to kill and reap a child
 * that was never seen to end.
 */
#include "../ToolProcess.h"

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

ToolProcess::~ToolProcess()
{
    // Kills and reaps a started child that has no recorded exit, so it does not outlive the object
    // or stay a zombie.
    if (pid > 0 && ! exitCode)
        forceEnd();
}

bool ToolProcess::start (const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const juce::File& input,
                         const juce::File& output, const juce::File& error)
{
    // The strings are moved into a shared_ptr kept in the pair, so the char* pointers into them
    // stay valid until posix_spawn has used them. The nullptr ends each array, as execve requires.
    auto pointers = [] (std::vector<std::string> strings) {
        auto kept = std::make_shared<std::vector<std::string>> (std::move (strings));
        std::vector<char*> p;
        for (auto& s : *kept)
            p.push_back (s.data());
        p.push_back (nullptr);
        return std::make_pair (kept, p);
    };
    std::vector<std::string> all { program };
    all.insert (all.end(), arguments.begin(), arguments.end());
    auto argv = pointers (all);
    auto envp = pointers (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // In the child, fds 0, 1 and 2 are opened on the given files. Output and error files are
    // created or truncated with mode 0644.
    posix_spawn_file_actions_addopen (&actions, 0, input.getFullPathName().toRawUTF8(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, output.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_addopen (&actions, 2, error.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    pid_t started = 0;
    // Neither PATH nor the caller's environment is used: program must be a path, and the child
    // sees only the given environment.
    const int spawned = posix_spawn (&started, program.c_str(), &actions, nullptr, argv.second.data(), envp.second.data());
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        // posix_spawn returns the error number itself rather than setting errno, so strerror is
        // given that number directly.
        failure = "posix_spawn: " + std::string (strerror (spawned));
        return false;
    }
    pid = started;
    return true;
}

std::optional<int> ToolProcess::waitForExit (int boundMs)
{
    // The deadline is taken on JUCE's 32-bit millisecond counter, and the signed difference on the
    // following lines stays correct when the counter wraps. For example, with the counter at
    // 4294967290 and a 100 ms bound, end wraps to 94. At 4294967290 the difference is -100, so it
    // keeps waiting, and it stops once the counter reaches 94.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    while (! exitCode && pid > 0)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        else if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            break;
        else
            juce::Thread::sleep (10);
    }
    return exitCode;
}

void ToolProcess::forceEnd()
{
    kill (pid, SIGKILL);
    // Waits up to 10 s so the killed child is reaped and exitCode is set.
    waitForExit (10000);
}

bool ToolProcess::interrupt() { return kill (pid, SIGINT) == 0; }
bool ToolProcess::terminate() { return kill (pid, SIGTERM) == 0; }

// Always returns an empty string: on Linux interrupt has no precondition to report.
std::string ToolProcess::whyInterruptCannotBeSent() { return {}; }

// Copies the whole process environment, so a caller can change entries before passing them to
// start.
std::vector<std::string> ToolProcess::currentEnvironment()
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e)
        entries.emplace_back (*e);
    return entries;
}
