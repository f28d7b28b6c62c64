/*
 * Runs the whole firmware update flow, from the release file to the box that reports its outcome,
 * against a simulated instrument. It also checks the rules the flow rests on: which versions count
 * as outdated, how a release file's name gives its version, and that the shipped release file
 * holds an image. UpdateFlowTest points the program's places at a fresh temporary folder, scripts
 * its dialog boxes so each box shown can be checked, and shortens the link's waits; TearDown
 * expects the updater's ports closed and restores all of these. Each test installs the shipped
 * release file, plugs in a rig with chosen faults, runs the update through runAndTell, then checks
 * the one box shown and the frames the instrument received.
 */
#include "TestSupport.h"

#include "datafile/DataFile.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"
#include "sim/FirmwareImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

namespace
{
using Version = std::array<uint8_t, 4>;

// The release file that the build put beside this test program.
juce::File shippedReleaseFile()
{
    // The file is looked for beside the running executable, under the release file's name, not in
    // the test's temporary places.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (HWUpdater::releaseFileName);
}

bool isFrame (const juce::MidiMessage& m, uint8_t command)
{
    const auto* d = m.getRawData();
    // A boot-loader frame here is at least 10 bytes long, opens with F0 and the manufacturer ID,
    // and carries its command at byte 8.
    return m.getRawDataSize() >= 10 && d[0] == 0xf0 && std::memcmp (d + 1, manufacturerId, 3) == 0 && d[8] == command;
}

int countReceived (const SimulatedInstrument& instrument, uint8_t command)
{
    int count = 0;
    for (const auto& m : instrument.receivedMessages())
        count += isFrame (m, command) ? 1 : 0;
    return count;
}

Version detectedVersion()
{
    Version v {};
    // The four version bytes are read from HWDetector into one array, so two versions compare as a
    // single value.
    HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
    return v;
}

class UpdateFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new folder under the temporary directory; only the executable folder
        // inside it is created, since that is where the release file is expected.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("update", "");
        folders = std::make_unique<FolderPlaces> (root);
        ASSERT_TRUE (folders->executableFolder().createDirectory().wasOk());
        // Places and dialogs are given pointers to members, so TearDown clears them before the
        // folders object and the boxes go away.
        setPlaces (folders.get());
        setDialogs (&boxes);

        // The same waits, shorter; the boot loader's restart included.
        savedTiming = linkTiming();
        linkTiming().detectionSleep = 10;
        linkTiming().connectRetryPause = 10;
        linkTiming().bootLoaderWait = 50;
        linkTiming().bootLoaderReplyLimit = 500;
    }

    void TearDown() override
    {
        // Whatever the outcome, the flow must have closed the updater's ports by the time the test
        // ends.
        EXPECT_EQ (HWUpdater::updaterInput, nullptr);
        EXPECT_EQ (HWUpdater::updaterOutput, nullptr);
        // The rig is released before the timing is restored and the temporary folder is deleted.
        rig.reset();
        linkTiming() = savedTiming;
        setDialogs (nullptr);
        setPlaces (nullptr);
        root.deleteRecursively();
    }

    void installRelease()
    {
        // The copy goes to the release file's place inside the temporary folders.
        ASSERT_TRUE (shippedReleaseFile().copyFileTo (HWUpdater::releaseFile()));
    }

    void plugIn (const std::function<void (SimulatorOptions&)>& configure = {})
    {
        SimulatorOptions options;
        if (configure)
            configure (options);
        // Unlike the transfer tests, the rig starts running its firmware unless configure puts it
        // in its boot loader.
        rig = std::make_unique<SimulatedRig> (options);
    }

    // What the application does after an update: connect to the running instrument.
    bool connectsAfterwards()
    {
        // The detector's identity member is set to 0x01, 0x01, then the instrument's ports are
        // opened as the application opens them; the result is true when they were found, and the
        // input is stopped before the ports go out of scope.
        HWDetector::setIdentityMember (0x01, 0x01);
        LinkCallback callback;
        std::unique_ptr<MidiInputPort> input;
        std::unique_ptr<MidiOutputPort> output;
        const bool found = openInstrumentPorts (&callback, input, output);
        if (input != nullptr)
            input->stop();
        return found;
    }

    // The update, its outcome told in a box as the window program tells it.
    HWUpdater::UpdateOutcome runAndTell (const juce::File& release)
    {
        const auto result = HWUpdater::runFirmwareUpdate (release);
        // A box is shown only when the outcome carries a sentence; a true outcome is shown as
        // information, any other as a warning.
        if (result.told.hasSentence())
            dialogs().showMessage (result.told ? DialogIcon::information : DialogIcon::warning, result.told.title,
                                   result.told.sentence);
        return result.outcome;
    }

    void expectOnlyBox (DialogIcon icon, const juce::String& title, const juce::String& message)
    {
        // Exactly one box must have been shown, with this icon, title and message.
        const auto shown = boxes.shown();
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].icon, icon);
        EXPECT_EQ (shown[0].title, title);
        EXPECT_EQ (shown[0].message, message);
    }

    juce::File root;
    std::unique_ptr<FolderPlaces> folders;
    ScriptedDialogs boxes;
    LinkTiming savedTiming;
    std::unique_ptr<SimulatedRig> rig;
};

// After a whole transfer: sent, not yet known to be taken.
const char* const sentMessage = "The firmware has been sent to the Quarzwell.\nPlease reboot your Quarzwell, then press OK.";
// This is the box shown when no instrument or no boot loader could be readied, before any transfer
// begins.
const char* const prepareMessage = "Unable to prepare the quarzwell for update.\nPlease check your connections.";

TEST (FirmwareVersionRule, BelowOnePointZeroPointOneIsOutdated)
{
    struct Case
    {
        Version version;
        bool outdated;
    };
    const Case cases[] = {
        { { 0, 9, 9, 9 }, true },   { { 1, 0, 0, 7 }, true },   { { 1, 0, 0, 255 }, true }, { { 0, 0, 0, 0 }, true },
        { { 1, 0, 1, 0 }, false },  { { 1, 1, 0, 0 }, false },  { { 2, 0, 0, 0 }, false },  { { 1, 0, 2, 1 }, false },
    };
    for (const auto& c : cases)
    {
        const auto& v = c.version;
        EXPECT_EQ (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]), c.outdated)
            << (int) v[0] << '.' << (int) v[1] << '.' << (int) v[2] << '.' << (int) v[3];
    }
}

TEST (FirmwareRelease, VersionFromTheFileName)
{
    struct Case
    {
        const char* name;
        std::optional<Version> version;
    };
    const Case cases[] = {
        { "Quarzwell_Firmware_Release_V1.0.2.1.qzf", Version { 1, 0, 2, 1 } },
        { "Quarzwell_Firmware_Release_V2.10.0.127.qzf", Version { 2, 10, 0, 127 } },
        { "Quarzwell_Firmware_Release_V1.0.2.qzf", std::nullopt },
        { "Quarzwell_Firmware_Release_V1.0.2.1.1.qzf", std::nullopt },
        { "Quarzwell_Firmware_Release_V1.0.128.1.qzf", std::nullopt }, // no identity byte holds 128
        { "Quarzwell_Firmware_Release_V1.0.-2.1.qzf", std::nullopt },
        { "Quarzwell_Firmware_Release_V1..2.1.qzf", std::nullopt },
        { "Quarzwell_Firmware_Release_V1.0.2.1.qzf.bak", std::nullopt },
        { "beta.qzf", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the name is parsed, so the file need not exist.
        EXPECT_EQ (HWUpdater::releaseVersionOf (juce::File ("/tmp").getChildFile (c.name)), c.version);
    }
}

TEST (FirmwareRelease, ShippedFileCarriesTheReleaseImage)
{
    // The scripted boxes catch any box that loading the file would show, and none is expected.
    ScriptedDialogs boxes;
    setDialogs (&boxes);
    {
        const auto file = shippedReleaseFile();
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        DataFile release (file, firmwareKey, releaseFileKind);
        uint8_t version[4] = {};
        juce::String problem;
        ASSERT_NE (release.getData(), nullptr);
        // The decrypted content must pass the image check, and the version inside it must agree
        // with the version in the release file's name.
        EXPECT_TRUE (FirmwareImage::check (release.getData(), (size_t) release.getSize(), version, problem)) << problem;
        EXPECT_EQ (Version ({ version[0], version[1], version[2], version[3] }), (Version { 1, 0, 2, 1 }));
        EXPECT_EQ (HWUpdater::releaseFile().getFileName(), "Quarzwell_Firmware_Release_V1.0.2.1.qzf");
    }
    setDialogs (nullptr);
    EXPECT_TRUE (boxes.shown().empty());
}

TEST_F (UpdateFlowTest, InstrumentRunningItsFirmwareIsUpdated)
{
    installRelease();
    plugIn ([] (SimulatorOptions& o) { o.version[2] = 0, o.version[3] = 7; }); // 1.0.0.7

    EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::transferred);

    expectOnlyBox (DialogIcon::information, "Firmware update: complete", sentMessage);
    const auto received = rig->instrument.receivedMessages();
    // The first SysEx message that is not universal non-real-time (0x7E at byte 1) is the first
    // frame the flow sends.
    const auto first = std::find_if (received.begin(), received.end(), [] (auto& m) { return m.isSysEx() && m.getRawData()[1] != 0x7e; });
    ASSERT_NE (first, received.end());
    EXPECT_EQ (bytesOf (*first), frameBytes ({ 0x04, 0x01, 0x00, 0x00, 0x00 })); // enter the boot loader
    // Exactly one end frame arrived, so the transfer ran to its end once.
    EXPECT_EQ (countReceived (rig->instrument, 0x02), 1);

    // After the update the instrument answers as running again and reports the release's version.
    ASSERT_TRUE (connectsAfterwards());
    EXPECT_EQ (detectedVersion(), (Version { 1, 0, 2, 1 }));
}

// The instrument restarting into its boot loader is waited for as a step of
// its own, shown before the transfer, with the message loop running: a
// presenter that shows nothing (the tool's) still gets the whole wait.
TEST_F (UpdateFlowTest, TheWaitForTheBootLoaderIsAStepWithTheMessageLoopRunning)
{
    installRelease();
    plugIn ([] (SimulatorOptions& o) { o.version[2] = 0, o.version[3] = 7; }); // 1.0.0.7
    // The restart wait is 1000 here so the test can check that the flow spends all of it.
    linkTiming().bootLoaderWait = 1000;

    std::vector<HWUpdater::UpdateStep::Kind> steps;
    juce::uint32 waitShown = 0, transferShown = 0;
    bool heardBeforeTheWait = false, loopRanInTheWait = false;
    double progressAtStart = -1;
    // The presenter is called once per step; at the boot-loader wait it notes the time and
    // starting progress, posts a check of the step's finished() to the message loop, and waits to
    // see the boot-loader request arrive as the last message.
    HWUpdater::setProgressPresenter ([&] (const HWUpdater::UpdateStep& step) {
        steps.push_back (step.kind);
        if (step.kind == HWUpdater::UpdateStep::Kind::transfer)
        {
            transferShown = juce::Time::getMillisecondCounter();
            return;
        }
        waitShown = juce::Time::getMillisecondCounter();
        progressAtStart = step.progress();
        // This runs only if the message loop turns during the wait, and finished() must still be
        // false when it does.
        juce::MessageManager::callAsync ([&, finished = step.finished] { loopRanInTheWait = ! finished(); });
        // Asked into its boot loader (the request reaches the instrument on
        // its own thread), and not looked for since.
        heardBeforeTheWait = waitUntil ([this] {
            const auto received = rig->instrument.receivedMessages();
            return ! received.empty() && isFrame (received.back(), 0x00);
        });
    });

    EXPECT_EQ (HWUpdater::runFirmwareUpdate (HWUpdater::releaseFile()).outcome, HWUpdater::UpdateOutcome::transferred);
    // The presenter is cleared so later tests run without one.
    HWUpdater::setProgressPresenter ({});

    using Kind = HWUpdater::UpdateStep::Kind;
    EXPECT_EQ (steps, (std::vector<Kind> { Kind::bootLoaderWait, Kind::transfer }));
    EXPECT_TRUE (heardBeforeTheWait);
    EXPECT_LT (progressAtStart, 0.5);
    EXPECT_TRUE (loopRanInTheWait) << "the message loop stood still while the instrument restarted";
    // The time between the two steps being shown must cover at least the full 1000 set above.
    EXPECT_GE (transferShown - waitShown, 1000u) << "the wait was cut short";
    EXPECT_EQ (rig->instrument.firmwareVersion(), (Version { 1, 0, 2, 1 }));
}

TEST_F (UpdateFlowTest, InstrumentWaitingInItsBootLoaderIsUpdatedDirectly)
{
    installRelease();
    plugIn ([] (SimulatorOptions& o) { o.startInBootLoader = true, o.version[2] = 0; });
    // Were the flow to ask it into its boot loader, it would wait this long.
    linkTiming().bootLoaderWait = 60000;

    EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::transferred);

    expectOnlyBox (DialogIcon::information, "Firmware update: complete", sentMessage);
    // No request to enter the boot loader was sent: the flow found it already waiting.
    EXPECT_EQ (countReceived (rig->instrument, 0x00), 0);
    ASSERT_TRUE (connectsAfterwards());
    EXPECT_EQ (detectedVersion(), (Version { 1, 0, 2, 1 }));
}

TEST_F (UpdateFlowTest, BootLoaderFoundWithinFiveAttemptsOnly)
{
    // Each attempt asks twice (a full wait, then one slice), so a boot loader
    // deaf to its first 4 requests is found on the third attempt, and one deaf
    // to 10 is not found at all.
    for (int deafTo : { 4, 10 })
    {
        SCOPED_TRACE (deafTo);
        boxes.clear();
        installRelease();
        plugIn ([&] (SimulatorOptions& o) { o.bootLoader.lateStart = deafTo; });

        const bool updated = runAndTell (HWUpdater::releaseFile()) == HWUpdater::UpdateOutcome::transferred;

        // In both cases the request into the boot loader is sent only once; only the looking for
        // it is repeated.
        EXPECT_EQ (countReceived (rig->instrument, 0x00), 1);
        if (deafTo == 4)
        {
            EXPECT_TRUE (updated);
            expectOnlyBox (DialogIcon::information, "Firmware update: complete", sentMessage);
        }
        else
        {
            EXPECT_FALSE (updated);
            expectOnlyBox (DialogIcon::warning, "Update error", prepareMessage);
            EXPECT_EQ (countReceived (rig->instrument, 0x01), 0); // no transfer started
            // Left untouched, the instrument is still in its boot loader.
            EXPECT_TRUE (rig->instrument.isInBootLoader());
        }
        rig.reset();
    }
}

TEST_F (UpdateFlowTest, NoInstrumentAtAll)
{
    installRelease();
    // Without an identity reply the flow stops before sending the instrument any request.
    plugIn ([] (SimulatorOptions& o) { o.noIdentity = true; });
    EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::notStarted);
    expectOnlyBox (DialogIcon::warning, "Update error", prepareMessage);
    EXPECT_EQ (countReceived (rig->instrument, 0x00), 0);
}

TEST_F (UpdateFlowTest, ReleaseFileProblemsLeaveTheInstrumentUntouched)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> makeFile;
        const char* title;
        juce::String messagePart;
    };
    // This is the folder named in the missing-file message.
    const auto folder = folders->executableFolder().getFullPathName();
    const Case cases[] = {
        { "missing", [] (const juce::File&) {}, "Update error", "\"Quarzwell_Firmware_Release_V1.0.2.1.qzf\" was not found.\nIt is expected in " + folder },
        { "empty image",
          [] (const juce::File& f) {
              // startEmpty lets the DataFile open where no file exists; asking for its output
              // stream and saving without writing leaves a release file that holds no firmware.
              DataFile empty (f, firmwareKey, releaseFileKind, DataFile::IfMissing::startEmpty);
              empty.getOutputStream();
              EXPECT_TRUE (empty.save());
          },
          "Update error", "holds no firmware" },
        { "preset key",
          [] (const juce::File& f) {
              // The file is encrypted under the preset key, so it can't be read as firmware.
              DataFile preset (f, presetKey, presetFileKind, DataFile::IfMissing::startEmpty);
              preset.getOutputStream()->writeString ("not firmware");
              EXPECT_TRUE (preset.save());
          },
          "Checking error", "This file is not an ulverin crypted firmware file." },
        { "damaged", [] (const juce::File& f) { f.replaceWithText ("0123456789012345678901234567890123456789"); },
          "Checking error", "This file is not an ulverin crypted firmware file." },
        { "2 GB, a hole behind a valid start",
          [] (const juce::File& f) {
              {
                  // A valid start is saved, then truncate stretches the file to 2 GB, and the new
                  // part is a hole.
                  DataFile release (f, firmwareKey, releaseFileKind, DataFile::IfMissing::startEmpty);
                  release.getOutputStream()->writeString ("firmware");
                  EXPECT_TRUE (release.save());
              }
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), off_t (2) << 30), 0);
          },
          "Loading error", "is too large for a firmware release file: a firmware release file holds at most 524313 bytes." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = HWUpdater::releaseFile();
        file.deleteFile();
        c.makeFile (file);
        // This is recorded after the file is made, so the check below can tell that the flow
        // created nothing.
        const bool existed = file.exists();
        boxes.clear();
        // The trace file records what reaches the instrument, and it must stay empty.
        plugIn ([&] (SimulatorOptions& o) { o.trace = root.getChildFile ("trace.log"); });

        EXPECT_EQ (runAndTell (file), HWUpdater::UpdateOutcome::notStarted);

        const auto shown = boxes.shown();
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, c.title);
        EXPECT_TRUE (shown[0].message.contains (c.messagePart)) << shown[0].message;
        EXPECT_EQ (shown[0].icon, DialogIcon::warning);
        EXPECT_EQ (file.exists(), existed); // a missing release file is not created empty

        rig.reset(); // closes the trace
        juce::StringArray trace;
        root.getChildFile ("trace.log").readLines (trace);
        // Blank lines are removed, so any line that is left means something was sent.
        trace.removeEmptyStrings();
        EXPECT_TRUE (trace.isEmpty()) << trace.joinIntoString ("\n"); // nothing was sent to it
    }
}

TEST_F (UpdateFlowTest, AFailedTransferNamesItsCause)
{
    installRelease();
    int chunks = 0;
    {
        DataFile release (HWUpdater::releaseFile(), firmwareKey, releaseFileKind);
        // The image is cut into 28-byte chunks, rounded up: a 29-byte image makes (29 + 27) / 28 =
        // 2.
        chunks = (release.getSize() + 27) / 28;
    }
    const juce::String ofAll = " of " + juce::String (chunks);
    struct Case
    {
        const char* name;
        std::function<void (SimulatorOptions&)> fault;
        bool unplugAfterThreeChunks;
        juce::String cause;
    };
    const Case cases[] = {
        { "silent", [] (SimulatorOptions& o) { o.bootLoader.stopAfter = 20; }, false,
          "the Quarzwell stopped answering at chunk 20" + ofAll + " (nothing came for 1 s)" },
        { "silent from the start", [] (SimulatorOptions& o) { o.bootLoader.stopAfter = 0; }, false,
          "the Quarzwell stopped answering at the start of the transfer" },
        { "asked again and again", [] (SimulatorOptions& o) { o.bootLoader.faultMessage = 5, o.bootLoader.sendAgain = 17; }, false,
          "the Quarzwell asked for chunk 5" + ofAll + " again more than 16 times and never took it" },
        { "unplugged", [] (SimulatorOptions& o) { o.replyDelayMs = 2; }, true, "the Quarzwell was unplugged at chunk " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        boxes.clear();
        plugIn ([&] (SimulatorOptions& o) {
            o.startInBootLoader = true;
            c.fault (o);
        });
        // The presenter blocks at the transfer step until three chunk frames have reached the
        // instrument, then unplugs it in the middle of the transfer.
        if (c.unplugAfterThreeChunks)
            HWUpdater::setProgressPresenter ([this] (const HWUpdater::UpdateStep& step) {
                if (step.kind != HWUpdater::UpdateStep::Kind::transfer)
                    return;
                waitUntil ([this] { return countReceived (rig->instrument, 0x03) >= 3; });
                rig->instrument.unplug();
            });

        EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::failed);
        HWUpdater::setProgressPresenter ({});

        const auto shown = boxes.shown();
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Update error");
        // The message opens with a fixed sentence and the case's cause, with chunk numbers counted
        // against the image's total.
        EXPECT_TRUE (shown[0].message.startsWith ("The firmware update did not complete: " + c.cause)) << shown[0].message;
        EXPECT_TRUE (shown[0].message.contains ("boot loader")) << shown[0].message;
        // No end frame is sent after a failed transfer.
        EXPECT_EQ (countReceived (rig->instrument, 0x02), 0);
        rig.reset();
    }
}

TEST_F (UpdateFlowTest, BootLoaderThatStopsAnsweringEndsTheUpdateAsFailed)
{
    installRelease();
    // The instrument runs outdated 1.0.0.x firmware and is asked into its boot loader, which
    // answers 20 messages and then falls silent.
    plugIn ([] (SimulatorOptions& o) { o.version[2] = 0, o.bootLoader.stopAfter = 20; });

    EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::failed);

    const auto shown = boxes.shown();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Update error");
    EXPECT_EQ (shown[0].icon, DialogIcon::warning);
    EXPECT_TRUE (shown[0].message.contains ("did not complete")) << shown[0].message;
    EXPECT_TRUE (shown[0].message.contains ("boot loader")) << shown[0].message;
    // The failed update leaves no transfer running and the instrument still in its boot loader.
    EXPECT_FALSE (HWUpdater::firmwareUpdater.isUpdating());
    EXPECT_TRUE (rig->instrument.isInBootLoader());
    EXPECT_EQ (countReceived (rig->instrument, 0x02), 0);

    // Started again, the update finds the boot loader waiting and completes.
    boxes.clear();
    rig->instrument.updateOptions ([] (SimulatorOptions& o) { o.bootLoader.stopAfter = -1; });
    EXPECT_EQ (runAndTell (HWUpdater::releaseFile()), HWUpdater::UpdateOutcome::transferred);
    expectOnlyBox (DialogIcon::information, "Firmware update: complete", sentMessage);
    // There is still only the one request into the boot loader from the first run, because the
    // second run found the boot loader waiting.
    EXPECT_EQ (countReceived (rig->instrument, 0x00), 1);
    EXPECT_EQ (rig->instrument.firmwareVersion(), (Version { 1, 0, 2, 1 }));
}
} // namespace
