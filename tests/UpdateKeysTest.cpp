#include "KeyboardTestSupport.h"
#include "ReleaseFileSupport.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/MainAppWindow.h"
#include "app/PanelLook.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "app/UpdateWindow.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

// The firmware update as a musician meets it, under a window manager: the
// program's own boxes answered from the keyboard, the progress window of the
// wait for the boot loader on the screen, and a close during that wait.
using namespace testing_support;
using keyboard_testing::OnDialog;

namespace
{
using Version = std::array<uint8_t, 4>;

// The simulated instrument's trace ("T in|out HEX" a line, in order), read
// here on its own: what the program sent and what the instrument answered.
struct Trace
{
    juce::StringArray lines;

    static Trace of (const juce::File& file)
    {
        Trace trace;
        trace.lines.addLines (file.loadFileAsString());
        trace.lines.removeEmptyStrings();
        return trace;
    }

    int lastIndexOf (const std::function<bool (const juce::String& direction, const juce::String& hex)>& matches) const
    {
        for (int i = lines.size(); --i >= 0;)
        {
            const auto fields = juce::StringArray::fromTokens (lines[i], " ", {});
            if (fields.size() > 2 && matches (fields[1], lines[i].fromFirstOccurrenceOf (fields[1] + " ", false, false)))
                return i;
        }
        return -1;
    }

    // The request to restart into the boot loader: command 00, no payload.
    int bootLoaderRequest() const
    {
        return lastIndexOf ([] (auto& d, auto& hex) { return d == "in" && hex == "F0 00 22 51 04 01 00 00 00 F7"; });
    }
    // The transfer's end message: command 02 with any sequence number.
    int endMessage() const
    {
        return lastIndexOf ([] (auto& d, auto& hex) {
            return d == "in" && hex.startsWith ("F0 00 22 51 04 01 ") && hex.endsWith (" 00 02 F7") && hex.length() == 29;
        });
    }
    int identityRequest() const
    {
        return lastIndexOf ([] (auto& d, auto& hex) { return d == "in" && hex.startsWith ("F0 7E") && hex.endsWith ("06 01 F7"); });
    }

    // The last Identity Reply: F0 7E id 06 02, the maker, family 04 00, the
    // member code (01 01 running its firmware, 01 03 its boot loader) and the
    // four version bytes. Empty when the last reply came before `after`.
    std::optional<std::pair<juce::String, juce::String>> lastIdentityReplyAfter (int after) const
    {
        const auto at = lastIndexOf ([] (auto& d, auto& hex) {
            return d == "out" && hex.startsWith ("F0 7E ") && hex.substring (9).startsWith ("06 02 00 22 51 04 00 ");
        });
        if (at < 0 || at <= after)
            return std::nullopt;
        const auto bytes = juce::StringArray::fromTokens (lines[at].fromFirstOccurrenceOf ("out ", false, false), " ", {});
        if (bytes.size() != 17)
            return std::nullopt;
        return std::make_pair (bytes[10] + " " + bytes[11], bytes[12] + " " + bytes[13] + " " + bytes[14] + " " + bytes[15]);
    }
};

// Real boxes, each noted with the trace as it stood when the box came up.
struct RecordedDialogs : WindowDialogs
{
    RecordedDialogs (const juce::File& traceFile) : WindowDialogs (&panel_look::get()), trace (traceFile) {}

    struct Box
    {
        juce::String title, message;
        Trace traceThen;
    };

    void showMessage (DialogIcon icon, const juce::String& title, const juce::String& message) override
    {
        boxes.push_back ({ title, message, Trace::of (trace) });
        WindowDialogs::showMessage (icon, title, message);
    }
    bool showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message) override
    {
        boxes.push_back ({ title, message, Trace::of (trace) });
        return WindowDialogs::showOkCancel (icon, title, message);
    }

    juce::File trace;
    std::vector<Box> boxes;
};

// Return on a box once it is up with the keyboard focus, after a picture of it.
std::function<void (juce::TopLevelWindow&)> pictureAndReturn (const juce::String& pictureName)
{
    return [pictureName] (juce::TopLevelWindow& window) {
        if (pictureName.isNotEmpty())
            keyboard_testing::saveFramedPicture (window, pictureName);
        keyboard_testing::tapAll ({ XK_Return });
    };
}

class UpdateKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("update-keys");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        ASSERT_TRUE (placesInFolder->executableFolder().createDirectory().wasOk());
        setPlaces (placesInFolder.get());
        trace = root.getChildFile ("trace.log");
        boxes = std::make_unique<RecordedDialogs> (trace);
        setDialogs (boxes.get());
        HWUpdater::showUpdateWindows();
        savedTiming = linkTiming();
    }

    void TearDown() override
    {
        linkTiming() = savedTiming;
        HWUpdater::setProgressPresenter ({});
        setDialogs (nullptr);
        setPlaces (nullptr);
        root.deleteRecursively();
    }

    juce::File releaseFile() const { return placesInFolder->executableFolder().getChildFile (HWUpdater::releaseFileName); }

    // The instrument, running the outdated 1.0.0.7, tracing into `trace`.
    SimulatorOptions outdatedInstrument() const
    {
        SimulatorOptions options;
        options.version[2] = 0;
        options.version[3] = 7;
        options.trace = trace;
        return options;
    }

    juce::File root, trace;
    std::unique_ptr<FolderPlaces> placesInFolder;
    std::unique_ptr<RecordedDialogs> boxes;
    LinkTiming savedTiming;
};
} // namespace

// The update offered at start, accepted with Return; after the transfer the
// box says the firmware was sent and asks for the reboot; success is said
// only once the instrument, found again, reports the release's version. A
// damaged release, which the boot loader refuses, never hears of success.
TEST_F (UpdateKeys, TheBoxesInOrderSuccessOnlyOnceTheInstrumentRunsTheRelease)
{
    linkTiming().bootLoaderWait = 300;
    const juce::String sent ("The firmware has been sent to the Quarzwell.\nPlease reboot your Quarzwell, then press OK.");
    struct Case
    {
        const char* name;
        bool damaged;
        const char* lastTitle;
        juce::String lastMessage;
        juce::String memberAfterwards; // of the Identity Reply the last box relied on
    };
    const Case cases[] = {
        { "the release", false, "Firmware update",
          "The firmware has been successfully updated!\nThe Quarzwell now runs firmware 1.0.2.1.", "01 01" },
        { "a damaged release", true, "Update error",
          "The Quarzwell still waits in its boot loader: it did not take the new firmware. The update can be run again.",
          "01 03" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (release_testing::writeRelease (releaseFile(), { 1, 0, 2, 1 }, c.damaged));
        trace.deleteFile();
        boxes->boxes.clear();
        SimulatedRig rig (outdatedInstrument());

        const juce::String pictures (c.damaged ? "update-damaged-" : "update-release-");
        OnDialog offer ("Firmware version", pictureAndReturn ({}));
        OnDialog sentBox ("Firmware update: complete", pictureAndReturn (pictures + "sent"), &offer, 60000);
        OnDialog last (c.lastTitle, pictureAndReturn (pictures + "told"), &sentBox, 60000);

        quarzwellEditorApplication app;
        app.initialise ({});

        EXPECT_TRUE (offer.closedByIt()) << offer.problem();
        EXPECT_TRUE (sentBox.closedByIt()) << sentBox.problem();
        EXPECT_TRUE (last.closedByIt()) << last.problem();
        const auto& shown = boxes->boxes;
        ASSERT_EQ (shown.size(), 3u);
        EXPECT_EQ (shown[0].title, "Firmware version");

        // Once the transfer has ended, before the instrument is looked for.
        EXPECT_EQ (shown[1].title, "Firmware update: complete");
        EXPECT_EQ (shown[1].message, sent);
        const auto& atSent = shown[1].traceThen;
        const auto end = atSent.endMessage();
        ASSERT_GT (end, atSent.bootLoaderRequest()) << atSent.lines.joinIntoString ("\n");
        EXPECT_LT (atSent.identityRequest(), end) << "looked for before the box";

        // After the instrument answered again: with the release's version, or from its boot loader.
        EXPECT_EQ (shown[2].title, c.lastTitle);
        EXPECT_EQ (shown[2].message, c.lastMessage);
        const auto reply = shown[2].traceThen.lastIdentityReplyAfter (shown[2].traceThen.endMessage());
        ASSERT_TRUE (reply.has_value()) << "told before the instrument answered";
        EXPECT_EQ (reply->first, c.memberAfterwards);
        if (! c.damaged)
        {
            EXPECT_EQ (reply->second, "01 00 02 01");
        }

        for (const auto& box : shown)
            EXPECT_EQ (box.message.contains ("success"), box.message == c.lastMessage && ! c.damaged) << box.message;
        EXPECT_EQ (app.getSession().isConnected(), ! c.damaged);
        EXPECT_EQ (app.getMainWindow().getEditor().getSettingsState() == SettingsState::read, ! c.damaged);
        app.shutdown();
    }
}

// The wait for the instrument to restart into its boot loader shows in the
// update's progress window, which paints throughout (its picture on the
// screen keeps changing). A close from the window manager during the wait
// is heard at once: the window says that the program closes once the update
// is over, the transfer runs to its end, and then the program quits.
TEST_F (UpdateKeys, TheWaitForTheBootLoaderPaintsAndACloseDuringItIsHeard)
{
    linkTiming().bootLoaderWait = 3000;
    ASSERT_TRUE (release_testing::writeRelease (releaseFile(), { 1, 0, 2, 1 }, false));
    SimulatedRig rig (outdatedInstrument());
    OnDialog offer ("Firmware version", pictureAndReturn ({}));

    const juce::String waiting ("Firmware update:. Waiting for the boot loader...");
    const juce::String closing ("Firmware update:. Waiting for the boot loader; the program closes once the update is over...");
    quarzwellEditorApplication app;

    // Looks at the screen every 100 ms while the waiting window is up.
    struct WaitWatcher : juce::Timer
    {
        std::function<void()> look;
        void timerCallback() override { look(); }
    } watcher;
    std::set<size_t> pictures;
    int looks = 0, looksOutsideTheWait = 0;
    bool closeSent = false, closingTold = false;
    juce::StringArray texts;
    watcher.look = [&] {
        auto* window = keyboard_testing::windowTitled ("Firmware update:");
        if (window == nullptr || ! window->getDescription().startsWith ("Firmware update:. Waiting"))
            return;
        texts.addIfNotAlreadyThere (window->getDescription());
        ++looks;
        // Still within the wait: the instrument was asked into its boot loader
        // and not looked for since.
        const auto now = Trace::of (trace);
        if (now.bootLoaderRequest() < 0 || now.identityRequest() > now.bootLoaderRequest())
            ++looksOutsideTheWait;

        const auto area = window->getScreenBounds();
        const auto pixels = x_window_manager::screenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        pictures.insert (std::hash<std::string>() (std::string (reinterpret_cast<const char*> (pixels.data()),
                                                                 pixels.size() * sizeof (pixels[0]))));
        if (! closeSent && pictures.size() >= 4)
        {
            keyboard_testing::saveFramedPicture (*window, "update-waiting-for-the-boot-loader");
            keyboard_testing::closeThroughWindowManager (app.getMainWindow());
            closeSent = true;
        }
        else if (closeSent && ! closingTold && window->getDescription() == closing)
        {
            closingTold = true;
            keyboard_testing::saveFramedPicture (*window, "update-waiting-program-closes");
        }
        x_pointer::nudge ((unsigned long) (juce::pointer_sized_uint) app.getMainWindow().getPeer()->getNativeHandle());
    };
    watcher.startTimer (100);

    app.initialise ({});
    watcher.stopTimer();

    EXPECT_TRUE (offer.closedByIt()) << offer.problem();
    EXPECT_TRUE (texts.contains (waiting)) << texts.joinIntoString (" | ");
    EXPECT_GE (pictures.size(), 4u) << "the waiting window did not keep painting (" << looks << " looks)";
    EXPECT_EQ (looksOutsideTheWait, 0);
    EXPECT_TRUE (closeSent);
    EXPECT_TRUE (closingTold) << "the close was not heard during the wait: " << texts.joinIntoString (" | ");

    // The update was not cut: the instrument took the whole release.
    EXPECT_GE (Trace::of (trace).endMessage(), 0);
    EXPECT_EQ (rig.instrument.firmwareVersion(), (Version { 1, 0, 2, 1 }));
    EXPECT_TRUE (app.getSession().isClosing());
    EXPECT_TRUE (waitUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 10000))
        << "the program did not quit after the update";
    app.shutdown();
}
