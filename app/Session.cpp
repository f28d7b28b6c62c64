#include "app/Session.h"

#include "app/MainAppWindow.h"
#include "app/OutcomeBox.h"
#include "app/PresetActions.h"
#include "device/SettingsText.h"
#include "device/Timing.h"
#include "device/Wait.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Dialogs.h"
#include "platform/MidiPorts.h"
#include "presets/PresetTransfer.h"

namespace
{
const char* const noInstrumentTitle = "No instrument found";

juce::String retryQuestion()
{
    // Without the computer's MIDI system no cable or switch would help: say
    // what is wrong with it and what to do instead.
    if (const auto problem = unreachableMidiSystem (midiPorts()); problem.isNotEmpty())
        return problem + "\n\nDo you want to retry ?";
    return juce::StringArray { "The software was not able to find a Quarzwell connected to the computer.",
                               "Please make sure:",
                               "1. The USB connection is correctly set between Quarzwell and your computer.",
                               "2. Quarzwell is switched on.",
                               "3. Quarzwell has been correctly rebooted after a firmware update.",
                               "",
                               "Do you want to retry ?" }
        .joinIntoString ("\n");
}

// Asks whether to search again; a refusal is told what it means.
bool askToRetry()
{
    if (dialogs().showOkCancel (DialogIcon::warning, noInstrumentTitle, retryQuestion()))
        return true;
    dialogs().showMessage (DialogIcon::warning, noInstrumentTitle, "Editing is disabled until a valid connection is made.");
    return false;
}

// The version of the release beside the program, as its file name gives it.
juce::String releaseVersionText()
{
    const auto release = HWUpdater::releaseVersionOf (HWUpdater::releaseFile());
    return release.has_value() ? HWUpdater::versionText (*release) : juce::String ("Unknown");
}

// The connect-time read: the order in which the settings are asked for.
const Setting readingOrder[] = { Setting::receiveChannel,     Setting::transmitChannel, Setting::audioGateThreshold,
                                 Setting::lfoKeyRetrigger,    Setting::arpeggiatorHold, Setting::notePriority,
                                 Setting::legatoMode,         Setting::velocityResponse, Setting::aftertouchResponse };
} // namespace

// Every message of the instrument goes on to the preset transfers too.
Session::Session (MainAppWindow& w) : window (w), link (dispatchToLivePresets), portWatcher (*this) {}

Session::~Session() = default;

void Session::start()
{
    {
        const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
        connect();
        if (isConnected())
            readOrOfferUpdate();
    }
    // Whatever the start found, the instrument may come or go from now on.
    portWatcher.start();
}

void Session::stopWatching()
{
    portWatcher.stop();
}

void Session::connectToNewPorts (const juce::StringArray& knownOutputs)
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    // Ports that are not the instrument's come and go too: nothing is said.
    if (openLink (knownOutputs))
        readOrOfferUpdate();
}

bool Session::isIdle() const
{
    return ! exchangeRunning && actionsUnderWay == 0 && ! closing;
}

void Session::readOrOfferUpdate()
{
    const auto v = link.firmwareVersion();
    if (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]))
    {
        // Outdated: the settings are read only once an update has put the
        // release on the instrument.
        offerFirmwareUpdate ("Firmware version", "The firmware version (" + HWUpdater::versionText (v)
                                                     + ") is outdated. Would you like to update the firmware to the "
                                                       "latest version ("
                                                     + releaseVersionText() + ")?");
        return;
    }
    readAllSettings();
}

void Session::connect()
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    disconnect();
    // The lamp follows the link, whatever a click on it did: off while searching.
    window.setConnected (false);

    while (! isConnected() && ! closing)
    {
        if (openLink())
            return;

        // An update that did not finish leaves the instrument in its boot
        // loader, where only an update can reach it.
        if (HWUpdater::bootLoaderAnswers())
        {
            if (dialogs().showOkCancel (DialogIcon::warning, "Quarzwell in its boot loader",
                                        "No Quarzwell running its firmware was found, but its boot loader answers: a "
                                        "firmware update did not finish.\nWould you like to install the release "
                                            + releaseVersionText() + " now?"))
                updateFirmware();
            else
                dialogs().showMessage (DialogIcon::warning, noInstrumentTitle,
                                       "Editing is disabled until a valid connection is made.");
            return;
        }

        if (! askToRetry())
            return;
        pauseInMessageLoop (linkTiming().connectRetryPause);
    }
}

bool Session::openLink (const juce::StringArray& knownOutputs)
{
    if (! link.connect (InstrumentLink::Target::firmware, knownOutputs))
        return false;
    window.setConnected (true);
    const auto v = link.firmwareVersion();
    window.setFirmwareVersion (v[0], v[1], v[2], v[3]);
    return true;
}

juce::String Session::connectedVersionText() const
{
    return isConnected() ? HWUpdater::versionText (link.firmwareVersion()) : juce::String ("Unknown");
}

void Session::offerFirmwareUpdate (const juce::String& title, const juce::String& question)
{
    // Nothing goes to the instrument before the user agrees.
    if (dialogs().showOkCancel (DialogIcon::warning, title, question))
        updateFirmware();
}

void Session::updateFirmware()
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    disconnect();
    const auto release = HWUpdater::releaseFile();
    const auto result = HWUpdater::runFirmwareUpdate (release);
    showOutcome (result.told);
    if (closing)
        return;

    switch (result.outcome)
    {
        case HWUpdater::UpdateOutcome::transferred:
            connectAfterUpdate (HWUpdater::releaseVersionOf (release));
            break;
        case HWUpdater::UpdateOutcome::failed:
            // Its box has said that the instrument waits in its boot loader:
            // there is nothing to connect to until the update is run again.
            break;
        case HWUpdater::UpdateOutcome::notStarted:
        case HWUpdater::UpdateOutcome::interrupted:
            connect();
            break;
    }
}

void Session::connectAfterUpdate (const std::optional<HWUpdater::FirmwareVersion>& release)
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    window.setConnected (false);

    while (! closing)
    {
        HWUpdater::FoundInstrument found;
        if (openLink())
            found = { HWUpdater::FoundInstrument::State::firmware, link.firmwareVersion() };
        else if (HWUpdater::bootLoaderAnswers())
            found.state = HWUpdater::FoundInstrument::State::bootLoader;
        else if (askToRetry())
        {
            pauseInMessageLoop (linkTiming().connectRetryPause);
            continue;
        }
        else
            return;

        // What it reports is the truth about the update, and the first word
        // of success: the settings of an instrument that did not take it stay
        // unread.
        const auto told = HWUpdater::outcomeAfterUpdate (found, release);
        showOutcome (told);
        if (told)
            readAllSettings();
        return;
    }
}

void Session::disconnect()
{
    if (! isConnected())
        return;
    window.setConnected (false);
    link.disconnect();
}

void Session::show (Setting setting, uint8_t value)
{
    window.showSetting (setting, value);
    knownValues[(size_t) setting] = value;
}

void Session::readAllSettings()
{
    if (! isConnected())
        return;

    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    window.setSettingsState (SettingsState::reading);
    for (auto setting : readingOrder)
    {
        uint8_t value = 0;
        if (! link.read (setting, value))
        {
            disconnect();
            dialogs().showMessage (DialogIcon::warning, "Update error",
                                   "Unable to communicate with Quarzwell. Closing connection !");
            return;
        }
        show (setting, value);
    }
    window.setSettingsState (SettingsState::read);
}

void Session::backUpSettings (const juce::File& file)
{
    const char* const title = "Back up settings :";
    if (file == juce::File())
        return dialogs().showMessage (DialogIcon::warning, title, "The settings backup names no full file path.");

    AllSettings values {};
    for (auto setting : readingOrder)
    {
        auto& value = values[(size_t) setting];
        if (! link.read (setting, value))
            return dialogs().showMessage (DialogIcon::warning, title,
                                          juce::String ("The Quarzwell did not answer the request for ")
                                              + infoFor (setting).name + ". " + file.getFullPathName()
                                              + " was left as it was.");
        show (setting, value);
    }

    juce::String error;
    if (! writeBackupFile (file, values, error))
        return dialogs().showMessage (DialogIcon::warning, title, error);
    dialogs().showMessage (DialogIcon::information, title, "The nine settings are saved in " + file.getFullPathName() + ".");
}

void Session::restoreSettings (const juce::File& file)
{
    const char* const title = "Restore settings :";
    if (file == juce::File())
        return dialogs().showMessage (DialogIcon::warning, title, "The settings backup names no full file path.");

    AllSettings values {};
    juce::String error;
    if (! readBackupFile (file, values, error))
        return dialogs().showMessage (DialogIcon::warning, title, error);
    if (! dialogs().showOkCancel (DialogIcon::warning, title,
                                  "Replace the nine settings of the Quarzwell with those of " + file.getFullPathName()
                                      + "?"))
        return;

    for (auto setting : readingOrder)
        link.write (setting, values[(size_t) setting]);

    // A set is never answered: each value is read back, and shown as read.
    juce::StringArray notTaken;
    for (auto setting : readingOrder)
    {
        const auto& info = infoFor (setting);
        const auto wanted = values[(size_t) setting];
        uint8_t now = 0;
        if (! link.read (setting, now))
            return dialogs().showMessage (DialogIcon::warning, title,
                                          juce::String ("The Quarzwell did not answer the request for ") + info.name
                                              + ": whether it took the backup is not known.");
        show (setting, now);
        if (now != wanted)
            notTaken.add (describeSetting (info, wanted) + " (it reports " + describeSetting (info, now) + ")");
    }
    if (! notTaken.isEmpty())
        return dialogs().showMessage (DialogIcon::warning, title,
                                      "The Quarzwell did not take " + notTaken.joinIntoString ("; ") + ".");
    dialogs().showMessage (DialogIcon::information, title,
                           "The nine settings of " + file.getFullPathName() + " are restored: the Quarzwell reports each of them.");
}

void Session::restoreControl (const Action& droppedAction)
{
    if (droppedAction.kind != Action::Kind::setting)
        return;
    if (const auto known = knownValues[(size_t) droppedAction.setting])
        window.showSetting (droppedAction.setting, *known);
}

//==============================================================================
void Session::dispatch (const Action& action)
{
    const juce::ScopedValueSetter<int> underWay (actionsUnderWay, actionsUnderWay + 1);
    // One exchange at a time. An action can arrive inside another's wait, as
    // the message loop runs there; a second exchange would close or share the
    // link under the first, whose get would then take another request's reply
    // for its own. So it is refused, and the lamp, which a click has flipped,
    // shows the link as it is.
    const bool exclusive = action.holdsTheLink();
    if (exclusive && exchangeRunning)
    {
        window.setConnected (isConnected());
        return;
    }
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, exchangeRunning || exclusive);

    if (! action.passesUngated())
    {
        // The gate: a closed link drops everything else, and so does an
        // instrument that has gone quiet.
        if (! isConnected())
        {
            restoreControl (action);
            return;
        }
        if (! link.isAlive (juce::Time::getMillisecondCounter()))
        {
            disconnect();
            restoreControl (action);
            dialogs().showMessage (DialogIcon::warning, "Connection", "Quarzwell has been disconnected !");
            return;
        }
    }
    carryOut (action);
}

void Session::carryOut (const Action& action)
{
    using Kind = Action::Kind;
    switch (action.kind)
    {
        case Kind::connect:
            connect();
            readAllSettings();
            return;
        case Kind::update:
            offerFirmwareUpdate ("Firmware update", "Update the firmware from " + connectedVersionText()
                                                        + " to the release " + releaseVersionText() + "?");
            return;
        case Kind::backUpSettings:
            backUpSettings (action.file());
            return;
        case Kind::restoreSettings:
            restoreSettings (action.file());
            return;
        case Kind::setting:
            sendSetting (action);
            return;
        case Kind::none:
            return; // a message that matches no code is dropped without a word
        case Kind::importPresets:
        case Kind::exportPresets:
        case Kind::deletePresets:
        case Kind::copyPreset:
        case Kind::renamePreset:
        case Kind::fetchPreset:
        case Kind::sendPreset:
        case Kind::backUpSlots:
        case Kind::restoreSlots:
            runPresetAction (action, link.getOutput(), [this] { window.refresh(); });
            return;
    }
}

void Session::sendSetting (const Action& action)
{
    // A value outside 0-127 has no place in a data byte: nothing is sent.
    if (! action.number.has_value() || ! isConnected())
        return;
    link.write (action.setting, *action.number);
    knownValues[(size_t) action.setting] = *action.number;
}
