#pragma once

#include "platform/MidiPorts.h"
#include "platform/SingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class MainAppWindow;

// The controls' action messages reach the application through this base.
class actionListenerProxy : public juce::ActionListener
{
};

// The application: owns the main window and the instrument's two ports, keeps
// the connection state, watches the instrument's Active Sensing, and turns
// each action message into an operation on the instrument.
class quarzwellEditorApplication : public juce::JUCEApplication,
                                   public MidiInputPortCallback,
                                   public actionListenerProxy
{
public:
    static constexpr const char* applicationName = "Quarzwell Connection";

    // `instanceChannel`: the channel this start claimed as the running
    // instance, to listen on for later starts; none in tests.
    explicit quarzwellEditorApplication (SingleInstanceChannel* instanceChannel = nullptr);
    ~quarzwellEditorApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return applicationName; }
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    // A close while an exchange runs waits until its current step is over:
    // the open box gives way, no new one comes, and the program quits as soon
    // as the exchange has unwound. A firmware transfer is never cut.
    void systemRequestedQuit() override;

    // The instrument's input (its MIDI input thread).
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    // The dispatcher (message thread).
    void actionListenerCallback (const juce::String& message) override;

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

    bool isConnected() const { return connected; }
    bool isQuitPending() const { return quitPending; }
    MainAppWindow& getMainWindow() { return *mainWindow; }

    // The liveness rule at `now`: the instrument was last heard (Active Sensing
    // or any other message, or the link's opening) at most the Active Sensing
    // limit plus a margin for delivery jitter ago.
    bool instrumentIsAlive (juce::uint32 now) const;
    void setLastActiveSenseTime (juce::uint32 time) { lastActiveSenseTime.store (time, std::memory_order_release); }

private:
    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<MidiInputPort> instrumentInput;
    std::unique_ptr<MidiOutputPort> instrumentOutput;
    bool connected = false;
    // Written by the MIDI input thread (and by connect), read by the dispatcher.
    std::atomic<juce::uint32> lastActiveSenseTime { 0 };
    // A connect, a read, an update or a preset transfer is under way.
    bool exchangeRunning = false;
    // Each setting as last read from the instrument or sent to it.
    std::array<std::optional<uint8_t>, 9> knownValues;

    // One detection for the instrument running its firmware; true with the link open.
    bool openLink();
    // The update itself, then the connect that follows it.
    void updateFirmware();
    // After a whole transfer: finds the instrument again and tells the user
    // when it does not run the release; reads the settings when it does.
    void connectAfterUpdate (const std::optional<std::array<uint8_t, 4>>& release);
    // The version the link's instrument reported, "Unknown" without a link.
    juce::String connectedVersionText() const;

    // A setting action that was dropped unsent: its control, which the click
    // moved, shows the value the instrument is known to hold again.
    void restoreControl (const juce::String& droppedAction);

    SingleInstanceChannel* const instanceChannel;

    // A close came while an exchange ran: the program quits once it is over.
    bool quitPending = false;
    struct QuitWhenIdle : juce::Timer
    {
        explicit QuitWhenIdle (quarzwellEditorApplication& a) : app (a) {}
        void timerCallback() override;
        quarzwellEditorApplication& app;
    } quitWhenIdle { *this };
};
