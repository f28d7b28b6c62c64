#include "FirmwareUpdate.h"

#include "datafile/DataFile.h"
#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/Timing.h"
#include "platform/Dialogs.h"
#include "platform/Places.h"

#include <juce_events/juce_events.h>

namespace HWUpdater
{
std::unique_ptr<MidiInputPort> updaterInput;
std::unique_ptr<MidiOutputPort> updaterOutput;

namespace
{
constexpr int detectionAttemptsAfterRequest = 5;
// How often the message loop is left to look at the transfer when nothing shows it.
constexpr int progressPollInterval = 10;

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

bool isFirmwareOutdated (uint8_t v1, uint8_t v2, uint8_t v3, uint8_t)
{
    return v1 == 0 || (v1 == 1 && v2 == 0 && v3 == 0);
}

bool prepareForUpdate()
{
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    if (! openInstrumentPorts (&updaterCallback, updaterInput, updaterOutput))
        return findBootLoader(); // perhaps it already waits in its boot loader

    firmwareUpdater.enterBootLoader (*updaterOutput);
    closeUpdaterPorts();

    for (int attempt = 0; attempt < detectionAttemptsAfterRequest; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (linkTiming().connectRetryPause);
        if (findBootLoader())
            return true;
    }
    return false;
}

namespace
{
ProgressPresenter& progressPresenter()
{
    static ProgressPresenter presenter;
    return presenter;
}
} // namespace

void setProgressPresenter (ProgressPresenter presenter)
{
    progressPresenter() = std::move (presenter);
}

bool runFirmwareUpdate (const juce::File& firmwareFile)
{
    // The progress window runs the message loop: an update asked for from
    // inside it must not start a second one on the same ports.
    static bool updating = false;
    if (updating)
        return false;
    const juce::ScopedValueSetter<bool> guard (updating, true);

    // Refused before the instrument is touched; and a missing release file is
    // not to be created empty beside the program.
    if (! firmwareFile.existsAsFile())
    {
        dialogs().showMessage (DialogIcon::warning, "Update error",
                               "The firmware release file \"" + firmwareFile.getFileName()
                                   + "\" was not found.\nIt is expected in " + firmwareFile.getParentDirectory().getFullPathName()
                                   + ".");
        return false;
    }

    DataFile data (firmwareFile, firmwareKey, largestReleaseFile); // stays open until the transfer has ended
    auto* image = data.getInputStream();
    if (image == nullptr)
        return false; // the data file has told the user why
    if (data.getSize() == 0)
    {
        dialogs().showMessage (DialogIcon::warning, "Update error",
                               "The firmware release file \"" + firmwareFile.getFileName()
                                   + "\" holds no firmware.");
        return false;
    }

    if (! prepareForUpdate())
    {
        dialogs().showMessage (DialogIcon::warning, "Update error",
                               "Unable to prepare the quarzwell for update.\nPlease check your connections.");
        return false;
    }

    const bool started = firmwareUpdater.startUpdate (updaterOutput.get(), image);
    if (started)
    {
        if (progressPresenter())
        {
            progressPresenter()();
        }
        else
        {
            while (firmwareUpdater.isUpdating())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (progressPollInterval);
        }
    }
    const bool completed = started && ! firmwareUpdater.hasFailed();
    closeUpdaterPorts();

    if (! completed)
    {
        dialogs().showMessage (DialogIcon::warning, "Update error",
                               "The firmware update did not complete: the Quarzwell stopped answering.\n"
                               "It now waits in its boot loader. Please check your connections, then start the "
                               "update again.");
        return false;
    }

    dialogs().showMessage (DialogIcon::information, "Firmware update: complete",
                           "The firmware has been successfully updated!\n Please reboot your Quarzwell, then only press OK.");
    return true;
}
} // namespace HWUpdater
