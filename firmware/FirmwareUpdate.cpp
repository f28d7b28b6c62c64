#include "FirmwareUpdate.h"

#include "datafile/DataFile.h"
#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/Timing.h"
#include "device/Wait.h"
#include "platform/Places.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace HWUpdater
{
std::unique_ptr<MidiInputPort> updaterInput;
std::unique_ptr<MidiOutputPort> updaterOutput;

namespace
{
constexpr int detectionAttemptsAfterRequest = 5;
// How often the message loop is left to look at a step of the update.
constexpr int progressPollInterval = 10;

std::atomic<bool> updateInterrupted { false };
static_assert (std::atomic<bool>::is_always_lock_free, "interruptUpdate() is called from signal handlers");

void closeUpdaterPorts()
{
    if (updaterInput != nullptr)
        updaterInput->stop();
    updaterOutput.reset();
    updaterInput.reset();
}

bool findBootLoader()
{
    HWDetector::setIdentityMember (0x01, 0x03);
    return openInstrumentPorts (&updaterCallback, updaterInput, updaterOutput);
}
} // namespace

juce::File releaseFile()
{
    // "<executable>/../<name>" names the file beside the executable; a file's
    // path does not resolve "/.." on every system, so the folder is taken.
    const auto programs = places().executableFolder();
    const auto beside = programs.getChildFile (releaseFileName);
    // An installed program keeps its data apart from its executable (share/).
    const auto installed = programs.getChildFile (QUARZWELL_INSTALLED_RELEASE_FOLDER).getChildFile (releaseFileName);
    return beside.existsAsFile() || ! installed.existsAsFile() ? beside : installed;
}

juce::String versionText (const FirmwareVersion& v)
{
    return juce::String (v[0]) + "." + juce::String (v[1]) + "." + juce::String (v[2]) + "." + juce::String (v[3]);
}

std::optional<FirmwareVersion> releaseVersionOf (const juce::File& file)
{
    const juce::String prefix ("Quarzwell_Firmware_Release_V"), suffix (".qzf");
    const auto name = file.getFileName();
    if (! name.startsWith (prefix) || ! name.endsWith (suffix))
        return std::nullopt;
    const auto numbers = juce::StringArray::fromTokens (name.substring (prefix.length(), name.length() - suffix.length()),
                                                        ".", {});
    if (numbers.size() != 4)
        return std::nullopt;
    FirmwareVersion version {};
    for (int i = 0; i < 4; ++i)
    {
        // An Identity Reply carries each number in one data byte: 0 to 127.
        const auto& number = numbers[i];
        if (number.isEmpty() || number.length() > 3 || ! number.containsOnly ("0123456789") || number.getIntValue() > 127)
            return std::nullopt;
        version[(size_t) i] = (uint8_t) number.getIntValue();
    }
    return version;
}

bool isFirmwareOutdated (uint8_t v1, uint8_t v2, uint8_t v3, uint8_t)
{
    return v1 == 0 || (v1 == 1 && v2 == 0 && v3 == 0);
}

bool bootLoaderAnswers()
{
    auto& state = deviceState();
    const juce::ScopedLock lock (state.detectionLock);
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x03);
    HWDetector::detect();
    HWDetector::setIdentityMember (0x01, 0x01);
    return state.instrumentFound;
}

juce::String problemAfterUpdate (const FoundInstrument& found, const std::optional<FirmwareVersion>& release)
{
    switch (found.state)
    {
        case FoundInstrument::State::firmware:
            if (! release.has_value() || found.version == *release)
                return {};
            return "The Quarzwell reports firmware " + versionText (found.version) + ", not the release's "
                   + versionText (*release) + ": it did not take the update. The update can be run again.";
        case FoundInstrument::State::bootLoader:
            return "The Quarzwell still waits in its boot loader: it did not take the new firmware. The update can be "
                   "run again.";
        case FoundInstrument::State::absent:
            break;
    }
    return "No Quarzwell answered after the update: neither its firmware nor its boot loader. Check that it is "
           "plugged in and switched on; if it waits in its boot loader, the update can be run again.";
}

Outcome outcomeAfterUpdate (const FoundInstrument& found, const std::optional<FirmwareVersion>& release)
{
    if (const auto problem = problemAfterUpdate (found, release); problem.isNotEmpty())
        return Outcome::failure ("Update error", problem);
    const auto running = versionText (found.version);
    if (! release.has_value())
        return Outcome::success ("Firmware update", "The Quarzwell now reports firmware " + running + ".");
    return Outcome::success ("Firmware update",
                             "The firmware has been successfully updated!\nThe Quarzwell now runs firmware " + running + ".");
}

void interruptUpdate()
{
    updateInterrupted.store (true);
    firmwareUpdater.interrupt();
}

namespace
{
ProgressPresenter& progressPresenter()
{
    static ProgressPresenter presenter;
    return presenter;
}

// Shows a step until it has finished; the message loop runs throughout.
void present (const UpdateStep& step)
{
    if (progressPresenter())
        progressPresenter() (step);
    // However the presenter ended: a step is over only when it says so.
    while (! step.finished())
        pauseInMessageLoop (progressPollInterval);
}

// The instrument restarting into its boot loader answers nothing meanwhile:
// the wait is fixed, and shown.
void waitForBootLoaderRestart()
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto length = juce::jmax (1, linkTiming().bootLoaderWait);
    const auto elapsed = [start] { return (double) (juce::Time::getMillisecondCounter() - start); };
    present ({ UpdateStep::Kind::bootLoaderWait,
               [=] { return juce::jmin (1.0, elapsed() / length); },
               [=] { return elapsed() >= length; } });
}
} // namespace

void setProgressPresenter (ProgressPresenter presenter)
{
    progressPresenter() = std::move (presenter);
}

bool prepareForUpdate()
{
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    if (! openInstrumentPorts (&updaterCallback, updaterInput, updaterOutput))
        return findBootLoader(); // perhaps it already waits in its boot loader

    firmwareUpdater.enterBootLoader (*updaterOutput);
    closeUpdaterPorts();
    waitForBootLoaderRestart();

    for (int attempt = 0; attempt < detectionAttemptsAfterRequest; ++attempt)
    {
        pauseInMessageLoop (linkTiming().connectRetryPause);
        if (findBootLoader())
            return true;
    }
    return false;
}

namespace
{
// What the user is told when a transfer ended early, by its cause.
juce::String transferFailure (bool portVanished)
{
    const auto chunk = firmwareUpdater.getFailedMessage();
    const auto total = firmwareUpdater.getChunksTotal();
    const auto message = chunk == 0 ? juce::String ("the start of the transfer")
                                    : "chunk " + juce::String (chunk) + " of " + juce::String (total);
    const juce::String waits ("It now waits in its boot loader. ");
    const juce::String again ("Please check your connections, then start the update again.");

    juce::String cause;
    switch (firmwareUpdater.getFailure())
    {
        case LPC23XXUpdater::Failure::silent:
            if (portVanished)
                return "The firmware update did not complete: the Quarzwell was unplugged at " + message + ".\n"
                       + "It waits in its boot loader. Please plug it in again, then start the update again.";
            cause = "the Quarzwell stopped answering at " + message + " (nothing came for "
                    + juce::String ((linkTiming().bootLoaderReplyLimit + 999) / 1000) + " s)";
            break;
        case LPC23XXUpdater::Failure::refused:
            cause = "the Quarzwell asked for " + message + " again more than "
                    + juce::String (LPC23XXUpdater::maxSendAgainAnswers) + " times and never took it";
            break;
        case LPC23XXUpdater::Failure::imageShort:
            cause = "the release file's image ended before its announced length";
            break;
        case LPC23XXUpdater::Failure::interrupted:
            cause = "it was interrupted at " + message;
            break;
        case LPC23XXUpdater::Failure::none:
            cause = "the transfer could not start";
            break;
    }
    return "The firmware update did not complete: " + cause + ".\n" + waits + again;
}
} // namespace

UpdateResult runFirmwareUpdate (const juce::File& firmwareFile)
{
    auto notStarted = [] (const juce::String& sentence) {
        return UpdateResult { UpdateOutcome::notStarted, Outcome::failure ("Update error", sentence) };
    };
    // The progress window runs the message loop: an update asked for from
    // inside it must not start a second one on the same ports.
    static bool updating = false;
    if (updating)
        return {};
    const juce::ScopedValueSetter<bool> guard (updating, true);
    updateInterrupted = false;

    // Refused before the instrument is touched; and a missing release file is
    // not to be created empty beside the program.
    if (! firmwareFile.existsAsFile())
        return notStarted ("The firmware release file \"" + firmwareFile.getFileName() + "\" was not found.\nIt is expected in "
                           + firmwareFile.getParentDirectory().getFullPathName() + ".");

    DataFile data (firmwareFile, firmwareKey, releaseFileKind); // stays open until the transfer has ended
    auto* image = data.getInputStream();
    if (image == nullptr)
        return { UpdateOutcome::notStarted, data.loadOutcome() };
    if (data.getSize() == 0)
        return notStarted ("The firmware release file \"" + firmwareFile.getFileName() + "\" holds no firmware.");

    if (! prepareForUpdate())
        return notStarted ("Unable to prepare the quarzwell for update.\nPlease check your connections.");
    if (updateInterrupted.load())
    {
        closeUpdaterPorts();
        return { UpdateOutcome::interrupted, {} };
    }

    const bool started = firmwareUpdater.startUpdate (updaterOutput.get(), image);
    if (started)
    {
        if (updateInterrupted.load())
            firmwareUpdater.interrupt(); // asked for while the transfer was starting

        // The ports stay open until the transfer has ended: its thread sends
        // on them. (After a quit the loop runs nothing.) The transfer ends by
        // itself: each of its messages has a bounded number of answers to
        // wait for and a time limit on each.
        present ({ UpdateStep::Kind::transfer, [] { return firmwareUpdater.getProgress(); },
                   [] { return ! firmwareUpdater.isUpdating(); } });
    }
    const bool completed = started && ! firmwareUpdater.hasFailed();
    // A silent boot loader may simply have been unplugged: its port has left the list.
    const bool portVanished = updaterOutput != nullptr && ! midiPorts().getOutputNames().contains (updaterOutput->getName());
    closeUpdaterPorts();

    if (! completed)
    {
        if (firmwareUpdater.getFailure() == LPC23XXUpdater::Failure::interrupted)
            return { UpdateOutcome::interrupted, {} }; // whoever interrupted it tells the user
        return { UpdateOutcome::failed, Outcome::failure ("Update error", transferFailure (portVanished)) };
    }
    return { UpdateOutcome::transferred,
             Outcome::success ("Firmware update: complete",
                               "The firmware has been sent to the Quarzwell.\nPlease reboot your Quarzwell, then press OK.") };
}
} // namespace HWUpdater
