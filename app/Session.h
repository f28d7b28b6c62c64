#pragma once

#include "app/Actions.h"
#include "app/PortWatcher.h"
#include "device/InstrumentLink.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

class MainAppWindow;

// The window program's time with the instrument: the link and its gate,
// connecting with its retries, the firmware update and the connect after it,
// the connect-time read, the settings backup and restore, and the dispatch of
// every action. On the message thread; the window shows what it learns.
class Session
{
public:
    explicit Session (MainAppWindow& window);
    ~Session();

    // At start: connects, checks the firmware (offering the update when it is
    // outdated), and reads the settings of an instrument that runs a current
    // one. Then watches the ports for the instrument coming and going.
    void start();
    // The program is ending: the ports are no longer watched.
    void stopWatching();

    // New ports have appeared (outputs other than `knownOutputs`): when one of
    // them is the instrument's, connects and goes on as at start, without a
    // box when none is.
    void connectToNewPorts (const juce::StringArray& knownOutputs);
    // No exchange, no action and no close under way: the ports' coming and
    // going may be acted on.
    bool isIdle() const;

    // Carries out one action from the window. One exchange at a time: an
    // action that holds the link is refused while another runs. The gate: a
    // closed link drops every action that needs it, and so does an instrument
    // that has gone quiet (it is then disconnected, and the user told).
    void dispatch (const Action& action);

    void connect();
    void disconnect();
    void readAllSettings();
    // The nine settings into a backup file, and a backup file into the
    // instrument (each value read back), in the tool's backup format.
    void backUpSettings (const juce::File& file);
    void restoreSettings (const juce::File& file);

    // Asks whether to update the firmware to the release beside the program,
    // naming both versions; on OK runs the update with the link closed, then
    // connects again and checks what the instrument reports.
    void offerFirmwareUpdate (const juce::String& title, const juce::String& question);

    bool isConnected() const { return link.isConnected(); }
    InstrumentLink& getLink() { return link; }
    // A connect, a read, an update or a transfer is under way.
    bool isExchangeRunning() const { return exchangeRunning; }
    // The program is closing: every loop of the session ends at its next step.
    void noteProgramClosing() { closing = true; }
    bool isClosing() const { return closing; }

private:
    // One detection for the instrument running its firmware, leaving
    // `knownOutputs` unasked; true with the link open and the window told.
    bool openLink (const juce::StringArray& knownOutputs = {});
    // Just connected: offers the update of an outdated firmware, or reads the settings.
    void readOrOfferUpdate();
    // The update itself, then the connect that follows it.
    void updateFirmware();
    // After a whole transfer: finds the instrument again and tells the user
    // whether it runs the release; reads the settings when it does.
    void connectAfterUpdate (const std::optional<std::array<uint8_t, 4>>& release);
    // The version the link's instrument reported, "Unknown" without a link.
    juce::String connectedVersionText() const;
    // What the gate lets through to the operation.
    void carryOut (const Action& action);
    void sendSetting (const Action& action);
    // A setting action that was dropped unsent: its control, which the click
    // moved, shows the value the instrument is known to hold again.
    void restoreControl (const Action& droppedAction);
    // The value of one setting, read or sent: shown and remembered.
    void show (Setting setting, uint8_t value);

    MainAppWindow& window;
    InstrumentLink link;
    bool exchangeRunning = false;
    int actionsUnderWay = 0; // dispatches in progress, nested in each other's waits and boxes
    bool closing = false;
    // Each setting as last read from the instrument or sent to it.
    std::array<std::optional<uint8_t>, 9> knownValues;
    PortWatcher portWatcher;
};
