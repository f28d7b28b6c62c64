#include "QuarzwellApplication.h"

#include "MainAppWindow.h"
#include "UpdateWindow.h"
#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/Settings.h"
#include "device/SettingsText.h"
#include "device/Timing.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Dialogs.h"
#include "presets/PresetActions.h"
#include "presets/PresetTransfer.h"

#include <optional>

namespace
{
const char* const noInstrumentTitle = "No instrument found";

juce::String retryQuestion()
{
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

HWUpdater::FirmwareVersion detectedVersion()
{
    HWUpdater::FirmwareVersion v {};
    HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
    return v;
}

// The connect-time read: the order in which the settings are asked for, and
// where each value goes.
struct SettingRead
{
    Setting setting;
    void (*show) (MainAppWindow&, uint8_t);
};

const SettingRead settingReads[] = {
    { Setting::receiveChannel, [] (MainAppWindow& w, uint8_t v) { w.showReceiveChannel (v); } },
    { Setting::transmitChannel, [] (MainAppWindow& w, uint8_t v) { w.showTransmitChannel (v); } },
    { Setting::audioGateThreshold, [] (MainAppWindow& w, uint8_t v) { w.showAudioGateThreshold (v); } },
    { Setting::lfoKeyRetrigger, [] (MainAppWindow& w, uint8_t v) { w.showLfoKeyRetrigger (v == 1); } },
    { Setting::arpeggiatorHold, [] (MainAppWindow& w, uint8_t v) { w.showArpeggiatorHold (v == 1); } },
    { Setting::notePriority, [] (MainAppWindow& w, uint8_t v) { w.showNotePriority (v); } },
    { Setting::legatoMode, [] (MainAppWindow& w, uint8_t v) { w.showLegatoMode (v); } },
    { Setting::velocityResponse, [] (MainAppWindow& w, uint8_t v) { w.showVelocityResponse (v); } },
    { Setting::aftertouchResponse, [] (MainAppWindow& w, uint8_t v) { w.showAftertouchResponse (v); } },
};

// The number after an action's code (a setting's value, a preset slot), read as
// String::getIntValue reads it (white space, a sign, the digits up to the first
// other character, 0 when there are none). A number outside 0-127 gives
// nothing: it has no place in a SysEx data byte.
std::optional<uint8_t> dataByteArgument (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    int value = 0;
    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (int) (*p - '0');
        if (value > 127)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return (uint8_t) value;
}

// The actions that hold the link for a while, with the message loop running
// in their waits: a connect, an update, a preset transfer.
bool holdsTheLink (const juce::String& message)
{
    return message.startsWith ("COMI ") || message.startsWith ("FIRM ") || message.startsWith (settingsBackupCode)
           || message.startsWith (settingsRestoreCode) || isPresetTransfer (parsePresetAction (message).code);
}

// The full path that a settings backup action carries; no file for anything else.
juce::File backupFileIn (const juce::String& message)
{
    const auto path = message.substring (5);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The setting codes, in the order in which the dispatcher tries them.
const Setting dispatchedSettings[] = { Setting::receiveChannel,  Setting::transmitChannel,    Setting::notePriority,
                                       Setting::legatoMode,      Setting::audioGateThreshold, Setting::lfoKeyRetrigger,
                                       Setting::velocityResponse, Setting::aftertouchResponse, Setting::arpeggiatorHold };
} // namespace

quarzwellEditorApplication::quarzwellEditorApplication (SingleInstanceChannel* channel) : instanceChannel (channel)
{
    mainWindow = std::make_unique<MainAppWindow>();
    mainWindow->setActionListener (this);
}

quarzwellEditorApplication::~quarzwellEditorApplication()
{
    mainWindow.reset();
}

bool quarzwellEditorApplication::moreThanOneInstanceAllowed()
{
    // The guard is ours, run in main before JUCE starts. JUCE's own would keep
    // a lock file in the shared temporary folder, owned by the first user who
    // ran the program, which fails every other user's guard.
    return true;
}

void quarzwellEditorApplication::systemRequestedQuit()
{
    // Quitting inside an exchange would end every message loop under it, and
    // the progress windows among them would wait for ever for a timer that no
    // loop runs any more.
    if (! exchangeRunning)
    {
        quit();
        return;
    }
    if (quitPending)
        return;
    quitPending = true;
    dialogs().closeAll();
    HWUpdater::noteProgramClosing();
    quitWhenIdle.startTimer (20);
}

void quarzwellEditorApplication::QuitWhenIdle::timerCallback()
{
    if (app.exchangeRunning)
        return;
    stopTimer();
    app.quit();
}

void quarzwellEditorApplication::anotherInstanceStarted (const juce::String&)
{
    dialogs().showMessage (DialogIcon::information, "Multiple instance",
                           "Only one Quarzwell Connection can be opened at the same time !");
}

void quarzwellEditorApplication::initialise (const juce::String&)
{
    if (instanceChannel != nullptr)
        instanceChannel->startListening ([] (const juce::String& commandLine) {
            juce::MessageManager::callAsync ([commandLine] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->anotherInstanceStarted (commandLine);
            });
        });

    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    connect();
    if (! connected)
        return;

    const auto v = detectedVersion();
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

void quarzwellEditorApplication::shutdown()
{
    // The name goes before the message loop does: a later start then runs as
    // the instance rather than handing over to a program that is going.
    if (instanceChannel != nullptr)
        instanceChannel->stop();
    disconnect();
}

void quarzwellEditorApplication::connect()
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    disconnect();
    // The lamp follows the link, whatever a click on it did: off while searching.
    mainWindow->setConnected (false);

    while (! connected && ! quitPending)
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (linkTiming().connectRetryPause);
    }
}

bool quarzwellEditorApplication::openLink()
{
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    if (! openInstrumentPorts (this, instrumentInput, instrumentOutput))
        return false;

    // Nothing has been heard on the new input yet: the opening counts as the
    // first sign of life.
    lastActiveSenseTime.store (juce::Time::getMillisecondCounter(), std::memory_order_release);
    connected = true;
    mainWindow->setConnected (true);
    const auto v = detectedVersion();
    mainWindow->setFirmwareVersion (v[0], v[1], v[2], v[3]);
    return true;
}

juce::String quarzwellEditorApplication::connectedVersionText() const
{
    return connected ? HWUpdater::versionText (detectedVersion()) : juce::String ("Unknown");
}

void quarzwellEditorApplication::offerFirmwareUpdate (const juce::String& title, const juce::String& question)
{
    // Nothing goes to the instrument before the user agrees.
    if (dialogs().showOkCancel (DialogIcon::warning, title, question))
        updateFirmware();
}

void quarzwellEditorApplication::updateFirmware()
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    disconnect();
    const auto release = HWUpdater::releaseFile();
    const auto outcome = HWUpdater::runFirmwareUpdate (release);
    if (quitPending)
        return;

    switch (outcome)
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

void quarzwellEditorApplication::connectAfterUpdate (const std::optional<HWUpdater::FirmwareVersion>& release)
{
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    mainWindow->setConnected (false);

    while (! quitPending)
    {
        HWUpdater::FoundInstrument found;
        if (openLink())
            found = { HWUpdater::FoundInstrument::State::firmware, detectedVersion() };
        else if (HWUpdater::bootLoaderAnswers())
            found.state = HWUpdater::FoundInstrument::State::bootLoader;
        else if (askToRetry())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (linkTiming().connectRetryPause);
            continue;
        }
        else
            return;

        // What it reports is the truth about the update: the settings of an
        // instrument that did not take it stay unread.
        const auto problem = HWUpdater::problemAfterUpdate (found, release);
        if (problem.isNotEmpty())
        {
            dialogs().showMessage (DialogIcon::warning, "Update error", problem);
            return;
        }
        if (! release.has_value())
            dialogs().showMessage (DialogIcon::information, "Firmware update",
                                   "The Quarzwell now reports firmware " + HWUpdater::versionText (found.version) + ".");
        readAllSettings();
        return;
    }
}

void quarzwellEditorApplication::disconnect()
{
    if (! connected)
        return;
    mainWindow->setConnected (false);
    connected = false;
    if (instrumentInput != nullptr)
    {
        instrumentInput->stop();
        instrumentInput.reset();
    }
    instrumentOutput.reset();
}

void quarzwellEditorApplication::readAllSettings()
{
    if (! connected)
        return;

    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, true);
    mainWindow->setSettingsState (SettingsState::reading);
    for (const auto& read : settingReads)
    {
        uint8_t value = 0;
        // A get runs the message loop while it waits: the link may have closed meanwhile.
        if (instrumentOutput == nullptr || ! getSetting (*instrumentOutput, read.setting, value))
        {
            disconnect();
            dialogs().showMessage (DialogIcon::warning, "Update error",
                                   "Unable to communicate with Quarzwell. Closing connection !");
            return;
        }
        read.show (*mainWindow, value);
        knownValues[(size_t) read.setting] = value;
    }
    mainWindow->setSettingsState (SettingsState::read);
}

void quarzwellEditorApplication::backUpSettings (const juce::File& file)
{
    const char* const title = "Back up settings :";
    if (file == juce::File())
        return dialogs().showMessage (DialogIcon::warning, title, "The settings backup names no full file path.");

    AllSettings values {};
    for (const auto& read : settingReads)
    {
        auto& value = values[(size_t) read.setting];
        // A get runs the message loop while it waits: the link may have closed meanwhile.
        if (instrumentOutput == nullptr || ! getSetting (*instrumentOutput, read.setting, value))
            return dialogs().showMessage (DialogIcon::warning, title,
                                          juce::String ("The Quarzwell did not answer the request for ")
                                              + infoFor (read.setting).name + ". " + file.getFullPathName()
                                              + " was left as it was.");
        read.show (*mainWindow, value);
        knownValues[(size_t) read.setting] = value;
    }

    juce::String error;
    if (! writeBackupFile (file, values, error))
        return dialogs().showMessage (DialogIcon::warning, title, error);
    dialogs().showMessage (DialogIcon::information, title, "The nine settings are saved in " + file.getFullPathName() + ".");
}

void quarzwellEditorApplication::restoreSettings (const juce::File& file)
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

    for (const auto& read : settingReads)
        if (instrumentOutput != nullptr)
            setSetting (*instrumentOutput, read.setting, values[(size_t) read.setting]);

    // A set is never answered: each value is read back, and shown as read.
    juce::StringArray notTaken;
    for (const auto& read : settingReads)
    {
        const auto& info = infoFor (read.setting);
        const auto wanted = values[(size_t) read.setting];
        uint8_t now = 0;
        if (instrumentOutput == nullptr || ! getSetting (*instrumentOutput, read.setting, now))
            return dialogs().showMessage (DialogIcon::warning, title,
                                          juce::String ("The Quarzwell did not answer the request for ") + info.name
                                              + ": whether it took the backup is not known.");
        read.show (*mainWindow, now);
        knownValues[(size_t) read.setting] = now;
        if (now != wanted)
            notTaken.add (describeSetting (info, wanted) + " (it reports " + describeSetting (info, now) + ")");
    }
    if (! notTaken.isEmpty())
        return dialogs().showMessage (DialogIcon::warning, title,
                                      "The Quarzwell did not take " + notTaken.joinIntoString ("; ") + ".");
    dialogs().showMessage (DialogIcon::information, title,
                           "The nine settings of " + file.getFullPathName() + " are restored: the Quarzwell reports each of them.");
}

void quarzwellEditorApplication::restoreControl (const juce::String& droppedAction)
{
    for (const auto& read : settingReads)
        if (droppedAction.startsWith (infoFor (read.setting).actionCode))
            if (const auto known = knownValues[(size_t) read.setting])
                read.show (*mainWindow, *known);
}

void quarzwellEditorApplication::handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message)
{
    // Any message of the instrument's is a sign of life, Active Sensing or not.
    lastActiveSenseTime.store (juce::Time::getMillisecondCounter(), std::memory_order_release);
    if (message.getRawDataSize() > 0 && message.getRawData()[0] == 0xfe)
        return;
    handleSettingsReply (message);
    dispatchToLivePresets (message);
}

bool quarzwellEditorApplication::instrumentIsAlive (juce::uint32 now) const
{
    const auto allowed = linkTiming().activeSensingLimit + linkTiming().activeSensingJitterMargin;
    return now - lastActiveSenseTime.load (std::memory_order_acquire) <= (juce::uint32) allowed;
}

void quarzwellEditorApplication::actionListenerCallback (const juce::String& message)
{
    // One exchange at a time. An action can arrive inside another's wait, as
    // the message loop runs there; a second exchange would close or share the
    // link under the first, whose get would then take another request's reply
    // for its own. So it is refused, and the lamp, which a click has flipped,
    // shows the link as it is.
    const bool exclusive = holdsTheLink (message);
    if (exclusive && exchangeRunning)
    {
        mainWindow->setConnected (connected);
        return;
    }
    const juce::ScopedValueSetter<bool> exchange (exchangeRunning, exchangeRunning || exclusive);

    // Codes that pass whatever the connection.
    if (message.startsWith ("COMI "))
    {
        connect();
        readAllSettings();
        return;
    }
    if (message.startsWith ("FIRM "))
    {
        offerFirmwareUpdate ("Firmware update", "Update the firmware from " + connectedVersionText() + " to the release "
                                                    + releaseVersionText() + "?");
        return;
    }
    // The preset file actions pass too; the two preset transfers wait behind the gate.
    const auto presetCode = parsePresetAction (message).code;
    const auto refresh = [this] { mainWindow->refresh(); };
    if (presetCode != PresetActionCode::none && ! isPresetTransfer (presetCode))
    {
        handlePresetAction (message, instrumentOutput.get(), refresh);
        return;
    }

    // The gate: a closed link drops everything else, and so does an
    // instrument that has gone quiet.
    if (! connected)
    {
        restoreControl (message);
        return;
    }
    if (! instrumentIsAlive (juce::Time::getMillisecondCounter()))
    {
        disconnect();
        restoreControl (message);
        dialogs().showMessage (DialogIcon::warning, "Connection", "Quarzwell has been disconnected !");
        return;
    }

    if (message.startsWith (settingsBackupCode))
    {
        backUpSettings (backupFileIn (message));
        return;
    }
    if (message.startsWith (settingsRestoreCode))
    {
        restoreSettings (backupFileIn (message));
        return;
    }

    if (isPresetTransfer (presetCode))
    {
        // The slot number goes into a data byte too.
        if (dataByteArgument (message.substring (5)).has_value())
            handlePresetAction (message, instrumentOutput.get(), refresh);
        return;
    }

    for (auto setting : dispatchedSettings)
    {
        if (message.startsWith (infoFor (setting).actionCode))
        {
            const auto value = dataByteArgument (message.substring (5));
            if (value.has_value() && instrumentOutput != nullptr)
            {
                setSetting (*instrumentOutput, setting, *value);
                knownValues[(size_t) setting] = *value;
            }
            return;
        }
    }
}
