#include "TestSupport.h"

#include "app/DetectionWindow.h"
#include "app/UpdateWindow.h"
#include "device/DeviceState.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/LPC23XXUpdater.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Watches, from the message thread, which windows are up while a run goes on.
struct WindowWatcher : juce::Timer
{
    WindowWatcher() { startTimer (2); }
    ~WindowWatcher() override { stopTimer(); }
    void timerCallback() override
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w != nullptr && w->isShowing())
            {
                titles.addIfNotAlreadyThere (w->getName());
                // A progress window's description is its title and its status message.
                texts.addIfNotAlreadyThere (w->getDescription());
            }
    }
    juce::StringArray titles, texts; // in the order first seen
};
} // namespace

TEST (DetectionWindow, ShowsItsProgressWhileTheRunFindsTheInstrument)
{
    // A silent output first: the window is up for more than a second.
    VirtualMidiPorts ports;
    ports.addSink ("Silent", nullptr);
    SimulatedInstrument instrument;
    instrument.attachTo (ports);
    setMidiPorts (&ports);
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    HWDetector::showDetectionWindows();

    WindowWatcher watcher;
    LinkCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    const bool found = openInstrumentPorts (&callback, input, output);

    HWDetector::setPresenter ({});
    setMidiPorts (nullptr);
    ASSERT_TRUE (found);
    EXPECT_EQ (deviceState().outputDeviceIndex, 1);
    EXPECT_TRUE (watcher.titles.contains (HWDetector::DetectionWindow::title)) << watcher.titles.joinIntoString (", ");

    // Gone again once the run has ended.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        EXPECT_FALSE (juce::TopLevelWindow::getTopLevelWindow (i)->isShowing());
}

TEST (UpdateWindow, ShowsTheWaitAndTheTransferAndClosesWhenTheyEnd)
{
    SimulatedRig rig;
    ScriptedDialogs boxes; // nothing is asked; a box would be recorded, not shown
    setDialogs (&boxes);
    const auto savedTiming = linkTiming();
    linkTiming().bootLoaderWait = 50;
    HWUpdater::showUpdateWindows();

    WindowWatcher watcher;
    const auto result = HWUpdater::runFirmwareUpdate (juce::File (QUARZWELL_RELEASE_FILE));
    watcher.stopTimer();

    HWUpdater::setProgressPresenter ({});
    linkTiming() = savedTiming;
    setDialogs (nullptr);
    EXPECT_EQ (result.outcome, HWUpdater::UpdateOutcome::transferred);
    EXPECT_TRUE (result.told) << result.told.sentence;
    EXPECT_EQ (result.told.title, "Firmware update: complete");
    // The wait for the boot loader in the same window, before the transfer.
    const auto waiting = watcher.texts.indexOf ("Firmware update:. Waiting for the boot loader...");
    const auto downloading
        = watcher.texts.indexOf ("Firmware update:. Downloading the firmware, do not unplug or power off the Quarzwell...");
    EXPECT_GE (waiting, 0) << watcher.texts.joinIntoString (" | ");
    EXPECT_GT (downloading, waiting) << watcher.texts.joinIntoString (" | ");
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        EXPECT_FALSE (juce::TopLevelWindow::getTopLevelWindow (i)->isShowing());
}
