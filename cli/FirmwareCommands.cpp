#include "Commands.h"

#include "ConsoleProgress.h"
#include "datafile/DataFile.h"
#include "device/InstrumentLink.h"
#include "device/Wait.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Console.h"
#include "platform/ConsoleDialogs.h"

#include <cstdio>

// The firmware: a release file checked, an update run with its progress, the
// wait for the instrument to restart with it.

namespace
{
// How often the tool looks for the instrument while it restarts, and at the transfer's progress.
constexpr int restartPollInterval = 500;
constexpr int progressPollInterval = 50;
} // namespace

ExitCode Commands::openRelease (const juce::File& file, std::unique_ptr<DataFile>& release)
{
    // The bound keeps the image within the instrument's flash; reading a
    // larger file stops one byte past it.
    release = std::make_unique<DataFile> (file, firmwareKey, releaseFileKind);
    if (release->getInputStream() == nullptr)
        return notOfItsKind (file, release->loadOutcome(), "firmware release file");
    if (release->getSize() == 0)
        return fail (ExitCode::fileProblem, file.getFullPathName() + " holds no firmware image.");
    return ExitCode::done;
}

ExitCode Commands::checkFirmware (const juce::File& file)
{
    std::unique_ptr<DataFile> release;
    if (auto code = openRelease (file, release); code != ExitCode::done)
        return code;
    const int size = release->getSize();
    const int chunks = (size + LPC23XXUpdater::chunkSize - 1) / LPC23XXUpdater::chunkSize;
    print (file.getFullPathName() + " is a firmware release file with an image of " + juce::String (size)
           + " bytes (" + juce::String (chunks) + " chunks of " + juce::String (LPC23XXUpdater::chunkSize) + ").");
    return ExitCode::done;
}

void Commands::showUpdateProgress()
{
    ConsoleProgress bar ("Firmware update");
    int shown = -1;
    auto show = [&] (double progress) {
        const int percent = juce::jlimit (0, 100, (int) (progress * 100.0));
        if (bar.isTerminal())
        {
            if (percent != shown)
                bar.redraw (percent, 100, juce::String (percent).paddedLeft (' ', 3) + "%");
        }
        else
        {
            // Every tenth passed gets its line, however far one poll jumps.
            for (int tenth = shown < 0 ? 0 : shown / 10 + 1; tenth <= percent / 10; ++tenth)
                bar.line (juce::String (tenth * 10) + "%");
        }
        shown = percent;
    };

    auto& updater = HWUpdater::firmwareUpdater;
    while (updater.isUpdating())
    {
        show (updater.getProgress());
        pauseInMessageLoop (progressPollInterval);
    }
    if (! updater.hasFailed())
        show (1.0);
}

ExitCode Commands::updateFirmware (const juce::File& file, int restartWaitSeconds)
{
    std::unique_ptr<DataFile> release;
    if (auto code = openRelease (file, release); code != ExitCode::done)
        return code;

    // Found first, so that a missing instrument is told apart from one that
    // would not go into its boot loader, and the user sees what is replaced.
    juce::String installed;
    {
        InstrumentLink link;
        if (link.connect())
        {
            const auto v = link.firmwareVersion();
            installed = HWUpdater::versionText (v);
            print ("Quarzwell found with firmware " + installed
                   + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]) ? " (outdated)." : " (current)."));
        }
        else if (link.connect (InstrumentLink::Target::bootLoader))
        {
            installed = "its boot loader";
            print ("Quarzwell found waiting in its boot loader.");
        }
        else
            return notFound();
    }

    const auto releaseVersion = HWUpdater::releaseVersionOf (file);
    if (! consoleDialogs.showOkCancel (DialogIcon::warning, "Firmware update",
                                       "Update the firmware from " + installed + " to the release "
                                           + (releaseVersion.has_value() ? HWUpdater::versionText (*releaseVersion)
                                                                         : "in " + file.getFileName())
                                           + "? Do not unplug or power off the Quarzwell while it runs."))
        return fail (ExitCode::notConfirmed, "The firmware was left as it was.");

    // The window program's update, with the progress on the console.
    release.reset(); // checked above; the update opens the file again
    // Ctrl-C (SIGTERM, a closing console) while the update runs: it ends at
    // its next step, and the tool says where that leaves the instrument.
    const console::StopWatch stopWatch (&HWUpdater::interruptUpdate);
    // The transfer's progress is shown; the few seconds' wait for the boot loader before it are not.
    HWUpdater::setProgressPresenter ([this] (const HWUpdater::UpdateStep& step) {
        if (step.kind == HWUpdater::UpdateStep::Kind::transfer)
            showUpdateProgress();
    });
    const auto result = HWUpdater::runFirmwareUpdate (file);
    HWUpdater::setProgressPresenter ({});
    const auto outcome = result.outcome;

    if (console::StopWatch::caught() != console::StopWatch::Request::none || outcome == HWUpdater::UpdateOutcome::interrupted)
    {
        switch (outcome)
        {
            case HWUpdater::UpdateOutcome::transferred:
                return interruptedUpdate ("The update was interrupted after the whole firmware had been sent: "
                                          "\"quarzwell detect\" shows whether the Quarzwell runs it.");
            case HWUpdater::UpdateOutcome::notStarted:
                return interruptedUpdate ("The update was interrupted before its transfer began.");
            case HWUpdater::UpdateOutcome::interrupted:
            case HWUpdater::UpdateOutcome::failed:
                break;
        }
        return interruptedUpdate ("The firmware transfer was interrupted: the Quarzwell waits in its boot loader. "
                                  "\"quarzwell firmware update\" finishes the job.");
    }
    if (outcome != HWUpdater::UpdateOutcome::transferred)
    {
        tell (result.told);
        return ExitCode::instrumentFailed;
    }
    // No reboot is asked for: the tool waits for the instrument instead.
    return awaitRestart (file, restartWaitSeconds);
}

ExitCode Commands::awaitRestart (const juce::File& file, int restartWaitSeconds)
{
    // A sent image is not yet an update: it counts once the instrument runs it.
    std::fprintf (stderr,
                  "The firmware has been sent. Waiting up to %d s for the Quarzwell to restart with it (if it does not "
                  "restart by itself, switch it off and on again)...\n",
                  restartWaitSeconds);
    std::fflush (stderr);

    HWUpdater::FoundInstrument found;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) restartWaitSeconds * 1000;
    for (;;)
    {
        {
            InstrumentLink link;
            if (link.connect())
            {
                found.version = link.firmwareVersion();
                found.state = HWUpdater::FoundInstrument::State::firmware;
                break;
            }
        }
        found.state = HWUpdater::bootLoaderAnswers() ? HWUpdater::FoundInstrument::State::bootLoader
                                                     : HWUpdater::FoundInstrument::State::absent;
        if (console::StopWatch::caught() != console::StopWatch::Request::none)
            return interruptedUpdate ("The update was interrupted while the Quarzwell restarted: \"quarzwell detect\" "
                                      "shows whether it runs the new firmware.");
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            break;
        pauseInMessageLoop (restartPollInterval);
    }

    const auto problem = HWUpdater::problemAfterUpdate (found, HWUpdater::releaseVersionOf (file));
    if (problem.isNotEmpty())
        return fail (ExitCode::instrumentFailed, problem);
    print ("The Quarzwell now reports firmware " + HWUpdater::versionText (found.version) + ".");
    return ExitCode::done;
}

ExitCode Commands::interruptedUpdate (const juce::String& what)
{
    return fail (console::StopWatch::caught() == console::StopWatch::Request::terminate ? ExitCode::terminated
                                                                                        : ExitCode::interrupted,
                 what);
}

