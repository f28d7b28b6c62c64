// One running program per user and instance identity, with the real program
// as processes on the tests' X display: started by two users (root, as CI
// runs, and nobody), and beside a musician's open program.

#include "OtherUser.h"
#include "ProgramTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using program_testing::findWindows;
using program_testing::ProgramProcess;
using program_testing::settingsWereRead;
using testing_support::waitUntil;

namespace
{
const char* const multipleInstance = "^Multiple instance$";
// What JUCE's own guard left in the shared temporary folders.
const juce::StringArray juceLockFiles { "/tmp/juceAppLock_Quarzwell Connection",
                                        "/var/tmp/juceAppLock_Quarzwell Connection" };

// The files that a process holds open.
juce::StringArray openFilesOf (int pid)
{
    juce::StringArray targets;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false))
        targets.add (entry.getFile().getLinkedTarget().getFullPathName());
    return targets;
}

// A home of nobody's own with a copy of the program and its release file
// (the build folder may lie where nobody can't reach it) and of the X
// display's key, and a start of the program there as nobody.
class NobodysHome
{
public:
    NobodysHome()
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("nobody-" + juce::String ((int) getpid()));
        home.deleteRecursively();
        home.createDirectory();
        const juce::File built (QUARZWELL_PROGRAM);
        program = home.getChildFile (built.getFileName());
        copied = built.copyFileTo (program) && program.setExecutePermission (true);
        for (const auto& release : built.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.qzf"))
            copied = copied && release.copyFileTo (home.getChildFile (release.getFileName()));
        if (const char* key = std::getenv ("XAUTHORITY"))
        {
            xauthority = home.getChildFile ("Xauthority");
            copied = copied && juce::File (key).copyFileTo (xauthority);
        }
        for (const auto& file : home.findChildFiles (juce::File::findFilesAndDirectories, false))
            copied = copied && chown (file.getFullPathName().toRawUTF8(), other_user::uid, other_user::gid) == 0;
        copied = copied && chown (home.getFullPathName().toRawUTF8(), other_user::uid, other_user::gid) == 0;
    }

    ~NobodysHome() { home.deleteRecursively(); }

    std::vector<std::string> command (const juce::File& trace) const
    {
        std::vector<std::string> c { "setpriv", "--reuid=" + std::to_string (other_user::uid),
                                     "--regid=" + std::to_string (other_user::gid), "--clear-groups", "env",
                                     "HOME=" + home.getFullPathName().toStdString(),
                                     "QUARZWELL_SIMULATOR=trace=" + trace.getFullPathName().toStdString() };
        if (xauthority != juce::File())
            c.push_back ("XAUTHORITY=" + xauthority.getFullPathName().toStdString());
        c.push_back (program.getFullPathName().toStdString());
        return c;
    }

    juce::File home, program, xauthority;
    bool copied = false;
};

std::vector<std::string> rootCommand (const juce::File& trace)
{
    return { "env", "QUARZWELL_SIMULATOR=trace=" + trace.getFullPathName().toStdString(), QUARZWELL_PROGRAM };
}

// Whether a socket of this machine listens on the abstract name (shown as
// "@name" in the kernel's list), looked at without connecting to it.
bool someoneListensOn (const std::string& name)
{
    const auto sockets = juce::StringArray::fromLines (juce::File ("/proc/net/unix").loadFileAsString());
    for (const auto& line : sockets)
        if (line.endsWith (" @" + juce::String (name)))
            return true;
    return false;
}

class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
};
} // namespace

TEST_F (InstanceTest, EachUsersSecondStartHandsOverToItsOwnFirstWhoeverRanItBefore)
{
    if (! other_user::available())
        GTEST_SKIP() << other_user::unavailable;
    NobodysHome nobody;
    ASSERT_TRUE (nobody.copied) << "could not give nobody a home at " << nobody.home.getFullPathName();

    // The leftovers of versions that used JUCE's guard go: this one must leave none.
    for (const auto& lock : juceLockFiles)
        juce::File (lock).deleteFile();

    const auto rootTrace = nobody.home.getChildFile ("root-first.trace");
    ProgramProcess rootFirst (rootCommand (rootTrace));
    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (rootTrace); }, 60000)) << rootTrace.loadFileAsString();
    for (const auto& lock : juceLockFiles)
        EXPECT_FALSE (juce::File (lock).exists()) << lock;
    for (const auto& open : openFilesOf (rootFirst.pid))
        EXPECT_FALSE (open.contains ("juceAppLock")) << open;

    // What root's run of an older version left would have stopped nobody's guard.
    const juce::File leftover (juceLockFiles[1]);
    ASSERT_TRUE (leftover.create());
    chmod (leftover.getFullPathName().toRawUTF8(), 0644);

    const auto nobodysTrace = nobody.home.getChildFile ("first.trace");
    ProgramProcess nobodysFirst (nobody.command (nobodysTrace));
    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (nobodysTrace); }, 60000))
        << "nobody's program did not run beside root's"
        << (nobodysFirst.isRunning() ? "" : " (it ended)") << ": " << nobodysTrace.loadFileAsString();

    // Each user's second start hands over to that user's first and quits
    // before it touches MIDI (its simulated instrument never hears from it).
    const auto nobodysSecondTrace = nobody.home.getChildFile ("second.trace");
    ProgramProcess nobodysSecond (nobody.command (nobodysSecondTrace));
    EXPECT_TRUE (nobodysSecond.endsWell (60000)) << "nobody's second start must quit";
    EXPECT_TRUE (waitUntil ([&] { return findWindows (multipleInstance, nobodysFirst.pid).size() == 1; }, 30000));

    const auto rootSecondTrace = nobody.home.getChildFile ("root-second.trace");
    ProgramProcess rootSecond (rootCommand (rootSecondTrace));
    EXPECT_TRUE (rootSecond.endsWell (60000)) << "root's second start must quit";
    EXPECT_TRUE (waitUntil ([&] { return findWindows (multipleInstance, rootFirst.pid).size() == 1; }, 30000));
    EXPECT_EQ (findWindows (multipleInstance, nobodysFirst.pid).size(), 1) << "one box for each user's first program";
    EXPECT_TRUE (rootFirst.isRunning() && nobodysFirst.isRunning());
    EXPECT_EQ (nobodysSecondTrace.loadFileAsString() + rootSecondTrace.loadFileAsString(), "");

    leftover.deleteFile();
}

TEST_F (InstanceTest, AMusiciansOpenProgramHearsNothingFromTheTests)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("instance-test-" + juce::String ((int) getpid()));
    folder.createDirectory();
    const auto musiciansTrace = folder.getChildFile ("musician.trace");
    const auto testsTrace = folder.getChildFile ("tests.trace");

    // The musician's program: no identity given. On a computer where one is
    // open already (another suite of an older version, say) there is no
    // place for it.
    const SingleInstanceChannel defaultChannel ("Quarzwell Connection", {});
    if (someoneListensOn (defaultChannel.firstAddress()))
        GTEST_SKIP() << "a program with the default identity is open on this computer already";
    std::unique_ptr<ProgramProcess> musician;
    {
        const ScopedEnvironment defaultIdentity (SingleInstanceChannel::identityVariable, nullptr);
        musician = std::make_unique<ProgramProcess> (rootCommand (musiciansTrace));
    }
    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (musiciansTrace); }, 60000))
        << (musician->isRunning() ? "" : "it quit") << musiciansTrace.loadFileAsString();

    // A program started as the tests start theirs runs beside it.
    ASSERT_EQ (std::string (std::getenv (SingleInstanceChannel::identityVariable)), test_instance::identity());
    ProgramProcess tests (rootCommand (testsTrace));
    EXPECT_TRUE (waitUntil ([&] { return settingsWereRead (testsTrace); }, 60000))
        << "the test's program did not run: " << testsTrace.loadFileAsString();
    EXPECT_TRUE (musician->isRunning());
    EXPECT_TRUE (findWindows (multipleInstance, musician->pid).isEmpty()) << "the musician's window heard from the tests";

    musician.reset();
    folder.deleteRecursively();
}
