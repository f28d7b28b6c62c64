#include "ProgramTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using testing_support::waitUntil;

// The real program, started as its own process with the simulated instrument,
// on the X display that the tests run under; driven with real X input.
namespace
{
using program_testing::findWindow;
using program_testing::run;
using program_testing::RunningProgram;
using program_testing::settingsWereRead;

void sendClientMessage (const juce::String& windowId, const char* type, const char* protocol = nullptr)
{
    // The window may be gone already, with its program: that is no error here.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = (Window) windowId.getLargeIntValue();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, type, False);
    event.xclient.format = 32;
    if (protocol != nullptr)
        event.xclient.data.l[0] = (long) XInternAtom (display, protocol, False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
}

// What a window manager sends a window whose title bar's close button is clicked.
void askToClose (const juce::String& windowId)
{
    sendClientMessage (windowId, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
}

// JUCE reads its X events only when data arrives on its connection; one that
// an earlier request of its own pulled into Xlib's queue waits there for the
// next arrival. On a desktop the next one comes soon (the pointer, the window
// manager); here a message the program ignores stands in for it.
void nudge (const juce::String& windowId)
{
    sendClientMessage (windowId, "QUARZWELL_TEST_NUDGE");
}

// Where a box's buttons lie: centred side by side at its foot. On a box of OK
// and Cancel, OK (about 62 pixels wide) is on the left of Cancel (about 88),
// 16 pixels apart, so OK's middle lies about 52 pixels left of the box's and
// Cancel's about 39 right of it; a box of OK alone has it in the middle.
constexpr int okOfTwo = -52, cancelOfTwo = 39, onlyButton = 0;

// A button of a box, clicked with the X server's pointer (no window manager
// gives a box the keyboard focus here) `fromMiddle` pixels right of the box's
// middle. A click that did not land is clicked again while the box is still
// up. Empty when the box clicked went (another of its title may follow it);
// else what was seen.
juce::String clickButtonOn (const juce::String& titlePattern, int pid, int fromMiddle)
{
    juce::String seen;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto box = findWindow (titlePattern, pid);
        if (box.isEmpty())
            return attempt > 0 ? juce::String() : "no box to click";
        const auto shell = run ({ "xdotool", "getwindowgeometry", "--shell", box });
        juce::StringPairArray geometry;
        for (auto line : juce::StringArray::fromLines (shell))
            geometry.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        const int x = geometry["X"].getIntValue() + geometry["WIDTH"].getIntValue() / 2 + fromMiddle;
        const int y = geometry["Y"].getIntValue() + geometry["HEIGHT"].getIntValue() * 95 / 100 - 20;
        run ({ "xdotool", "mousemove", "--sync", juce::String (x), juce::String (y), "click", "1" });
        seen << "clicked " << x << "," << y << " on " << shell.replace ("\n", " ") << "; ";
        if (waitUntil ([&] {
                nudge (box);
                return ! program_testing::findWindows (titlePattern, pid).contains (box);
            }, 5000))
            return {};
    }
    return seen + "the box stayed up";
}

juce::String clickOkOn (const juce::String& titlePattern, int pid)
{
    return clickButtonOn (titlePattern, pid, okOfTwo);
}

// An Active Sensing byte went out after the instrument answered the last get,
// so the program's own input was open to hear it. Until the program has heard
// one, a click is refused as coming from a silent instrument.
bool activeSensingFollowedTheRead (const juce::File& trace)
{
    const auto log = trace.loadFileAsString();
    const auto lastReply = log.indexOf (" out F0 00 22 51 04 01 08 01 ");
    return lastReply >= 0 && log.indexOf (lastReply, " out FE") >= 0;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        trace = juce::File::createTempFile ("trace.log");
    }
    void TearDown() override { trace.deleteFile(); }

    juce::File trace;
};
} // namespace

TEST_F (ProgramTest, ASecondStartQuitsAndTheRunningOneSaysSo)
{
    RunningProgram first (trace);
    ASSERT_TRUE (first.started());
    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (trace); }, 60000)) << trace.loadFileAsString();

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (juce::StringArray { QUARZWELL_PROGRAM }, 0));
    ASSERT_TRUE (second.waitForProcessToFinish (60000)) << "the second start must quit";

    EXPECT_TRUE (waitUntil ([&] { return findWindow ("^Multiple instance$", first.pid).isNotEmpty(); }, 30000));
    EXPECT_TRUE (first.isRunning());
}

TEST_F (ProgramTest, AnArgumentThatIsNotUtf8IsRefusedBeforeJuceReadsIt)
{
    // E0 8F 91 nine times, an overlong form: JUCE's copy of it overran the heap.
    std::string overlong;
    for (int i = 0; i < 9; ++i)
        overlong += "\xe0\x8f\x91";
    int errorPipe[2];
    ASSERT_EQ (pipe (errorPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, errorPipe[1], 2);
    posix_spawn_file_actions_addclose (&actions, errorPipe[0]);
    char* argv[] { const_cast<char*> (QUARZWELL_PROGRAM), overlong.data(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, QUARZWELL_PROGRAM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    close (errorPipe[1]);

    // It ends at once (its sentence fits the pipe); a program that went on is stopped.
    int status = 0;
    const bool ended = waitUntil ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, 30000);
    if (! ended)
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
    }
    std::string error;
    char buffer[256];
    for (ssize_t got; (got = read (errorPipe[0], buffer, sizeof (buffer))) > 0;)
        error.append (buffer, (size_t) got);
    close (errorPipe[0]);
    ASSERT_TRUE (ended) << "the program did not end";
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1);
    EXPECT_NE (error.find ("Quarzwell Connection: argument 1 is not UTF-8 text."), std::string::npos) << error;
}

TEST_F (ProgramTest, AClickOnASwitchReachesTheInstrument)
{
    RunningProgram program (trace);
    ASSERT_TRUE (program.started());
    ASSERT_TRUE (waitUntil ([&] { return activeSensingFollowedTheRead (trace); }, 60000)) << trace.loadFileAsString();

    const auto window = findWindow ("^Quarzwell Connection$", program.pid);
    ASSERT_TRUE (window.isNotEmpty());
    // The LFO key retrigger switch: its panel at (439, 106) in the parameters
    // tab, which starts below the 30-pixel tab bar.
    run ({ "xdotool", "mousemove", "--sync", "--window", window, "454", "170", "click", "1" });

    const std::regex lfoSet (R"( in F0 00 22 51 04 01 [0-9A-F]{2} 01 0F 0[01] F7)");
    EXPECT_TRUE (waitUntil ([&] {
        return std::regex_search (trace.loadFileAsString().toStdString(), lfoSet);
    }, 30000)) << "boxes up: \"" << findWindow ("^(Connection|No instrument found|Update error)$", program.pid) << "\"\n"
                << trace.loadFileAsString();
}

// The instrument is plugged in after the start: Cancel on the question, OK on
// the note that follows, and the program connects by itself when it appears.
TEST_F (ProgramTest, PluggedInAfterCancelItConnectsWithoutAFurtherBox)
{
    RunningProgram program (trace, "plug-in-after=4000");
    ASSERT_TRUE (program.started());
    ASSERT_TRUE (waitUntil ([&] { return findWindow ("^No instrument found$", program.pid).isNotEmpty(); }, 30000));
    EXPECT_EQ (clickButtonOn ("^No instrument found$", program.pid, cancelOfTwo), "");
    // "Editing is disabled until a valid connection is made."
    ASSERT_TRUE (waitUntil ([&] { return findWindow ("^No instrument found$", program.pid).isNotEmpty(); }, 10000));
    EXPECT_EQ (clickButtonOn ("^No instrument found$", program.pid, onlyButton), "");

    ASSERT_TRUE (waitUntil ([&] { return settingsWereRead (trace); }, 30000)) << trace.loadFileAsString();
    EXPECT_TRUE (findWindow ("^(No instrument found|Connection|Update error)$", program.pid).isEmpty());
    EXPECT_TRUE (program.isRunning());
}

//=======================================================================}

// Without an X display the window programs say so in one sentence and exit 1,
// whatever their command line: they never reach JUCE's window code.

TEST (WithoutADisplay, WindowProgramsSayWhyAndExitOne)
{
    struct Program
    {
        const char* path;
        const char* name; // as the sentence names it
    };
    std::vector<Program> programs { { QUARZWELL_PROGRAM, "Quarzwell Connection" } };
#ifdef QUARZWELL_PROGRAM_BENCH
    programs.push_back ({ QUARZWELL_PROGRAM_BENCH, "program_bench" });
    programs.push_back ({ QUARZWELL_FIRMWARE_BENCH, "firmware_bench" });
#endif
    struct DisplaySetting
    {
        const char* value; // null: unset
        const char* reason;
    };
    const DisplaySetting displays[] = { { nullptr, "DISPLAY is not set" },
                                 { "", "DISPLAY is not set" },
                                 { ":99999", "the display that DISPLAY names cannot be opened" } };
    const juce::StringArray argumentLists[] = { {}, { "--help" } };

    for (const auto& program : programs)
        for (const auto& display : displays)
            for (const auto& arguments : argumentLists)
            {
                SCOPED_TRACE (juce::String (program.path) + " " + arguments.joinIntoString (" ") + ", DISPLAY "
                              + (display.value == nullptr ? juce::String ("unset") : "\"" + juce::String (display.value) + "\""));
                ScopedEnvironment environment ("DISPLAY", display.value);
                juce::ChildProcess child;
                juce::StringArray command { program.path };
                command.addArray (arguments);
                ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdErr));
                const auto errors = testing_support::withoutJuceGreeting (child.readAllProcessOutput());
                ASSERT_TRUE (child.waitForProcessToFinish (30000)) << "still running";
                EXPECT_EQ (child.getExitCode(), 1u);
                EXPECT_EQ (errors, juce::String (program.name) + " needs an X11 display and " + display.reason
                                       + "; the command-line tool quarzwell needs none.\n");
            }
}

// A close (the window manager's close message, as from the title bar) during
// each step of an update ends the program within 10 s, and never in the
// middle of a transfer.
TEST_F (ProgramTest, ACloseDuringEachUpdateStepEndsTheProgram)
{
    const juce::String enterBootLoader (" in F0 00 22 51 04 01 00 00 00 F7");
    const juce::String identityRequest (" in F0 7E 7F 06 01 F7");
    const std::regex endMessage (R"( in F0 00 22 51 04 01 [0-9A-F]{2} 00 02 F7)");
    const juce::String anyBox ("^(Firmware version|Firmware update: complete|Update error)$");

    struct Case
    {
        const char* step;
        const char* simulatorOptions;
        bool acceptUpdate;
        // The moment of the close: a box with this title is up, or (empty) the
        // instrument has just been asked into its boot loader.
        const char* boxUp;
    };
    const Case cases[] = {
        { "the \"Firmware version\" question", "version=1.0.0.7", false, "^Firmware version$" },
        { "the wait for the boot loader", "version=1.0.0.7", true, "" },
        { "the box after the transfer", "version=1.0.0.7", true, "^Firmware update: complete$" },
        { "\"Update error\"", "version=1.0.0.7,bl-send-again=17", true, "^Update error$" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        // Windows are looked for by the program's process: the last row's
        // (which the X server takes down a little after its program ended)
        // and a musician's open program are not taken for this one's.
        trace.deleteFile();
        RunningProgram program (trace, c.simulatorOptions);
        ASSERT_TRUE (program.started());

        ASSERT_TRUE (waitUntil ([&] { return findWindow ("^Firmware version$", program.pid).isNotEmpty(); }, 60000));
        if (c.acceptUpdate)
        {
            const auto clicked = clickOkOn ("^Firmware version$", program.pid);
            ASSERT_TRUE (clicked.isEmpty()) << clicked;
        }

        if (juce::String (c.boxUp).isEmpty())
        {
            ASSERT_TRUE (waitUntil ([&] { return trace.loadFileAsString().contains (enterBootLoader); }, 30000));
            // The update's progress window shows the wait, before the boot loader is looked for.
            ASSERT_TRUE (waitUntil ([&] { return findWindow ("^Firmware update:$", program.pid).isNotEmpty(); }, 30000));
            ASSERT_FALSE (trace.loadFileAsString().fromLastOccurrenceOf (enterBootLoader, false, false).contains (identityRequest))
                << "the wait was over before the close";
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&] { return findWindow (c.boxUp, program.pid).isNotEmpty(); }, 60000))
                << "boxes up: \"" << findWindow (anyBox, program.pid) << "\"";
        }

        const auto window = findWindow ("^Quarzwell Connection$", program.pid);
        ASSERT_TRUE (window.isNotEmpty());
        const auto closed = juce::Time::getMillisecondCounter();
        askToClose (window);
        EXPECT_TRUE (waitUntil ([&] {
            nudge (window);
            return ! program.isRunning();
        }, 10000)) << "still running " << juce::Time::getMillisecondCounter() - closed << " ms after the close";

        const auto log = trace.loadFileAsString().toStdString();
        if (! c.acceptUpdate)
        {
            EXPECT_EQ (log.find (enterBootLoader.toStdString()), std::string::npos) << "a close is no OK";
        }
        if (juce::String (c.boxUp).isEmpty())
        {
            EXPECT_TRUE (std::regex_search (log, endMessage)) << "the transfer was cut";
        }
    }
}
