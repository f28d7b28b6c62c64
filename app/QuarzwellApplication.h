#pragma once

#include "platform/SingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainAppWindow;
class Session;

// The controls' action messages reach the application through this base.
class actionListenerProxy : public juce::ActionListener
{
};

// The application's lifecycle: it owns the main window and the session with
// the instrument, starts the session, guards against a second instance, and
// quits only once an exchange with the instrument has unwound. Every action
// message is read once and handed to the session.
class quarzwellEditorApplication : public juce::JUCEApplication,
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
    // the open box gives way, no new one comes, a run over the slots stops as
    // Cancel stops it, and the program quits as soon as the exchange has
    // unwound. A firmware transfer is never cut.
    void systemRequestedQuit() override;

    // The dispatcher (message thread): the message read into an action, which
    // the session carries out.
    void actionListenerCallback (const juce::String& message) override;

    MainAppWindow& getMainWindow() { return *mainWindow; }
    Session& getSession() { return *session; }

private:
    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<Session> session;
    SingleInstanceChannel* const instanceChannel;

    // A close came while an exchange ran: the program quits once it is over.
    struct QuitWhenIdle : juce::Timer
    {
        explicit QuitWhenIdle (quarzwellEditorApplication& a) : app (a) {}
        void timerCallback() override;
        quarzwellEditorApplication& app;
    } quitWhenIdle { *this };
};
