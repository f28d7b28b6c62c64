#include "QuarzwellApplication.h"

#include "MainAppWindow.h"
#include "Session.h"
#include "SlotProgressWindow.h"
#include "UpdateWindow.h"
#include "app/Actions.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Dialogs.h"

quarzwellEditorApplication::quarzwellEditorApplication (SingleInstanceChannel* channel) : instanceChannel (channel)
{
    mainWindow = std::make_unique<MainAppWindow>();
    session = std::make_unique<Session> (*mainWindow);
    mainWindow->setActionListener (this);
}

quarzwellEditorApplication::~quarzwellEditorApplication()
{
    session.reset();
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
    if (! session->isExchangeRunning())
    {
        quit();
        return;
    }
    if (session->isClosing())
        return;
    session->noteProgramClosing();
    dialogs().closeAll();
    // A run over the slots stops as a Cancel stops it, its files whole.
    if (auto* slotRun = SlotProgressWindow::current())
        slotRun->cancel();
    HWUpdater::noteProgramClosing();
    quitWhenIdle.startTimer (20);
}

void quarzwellEditorApplication::QuitWhenIdle::timerCallback()
{
    if (app.session->isExchangeRunning())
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
    session->start();
}

void quarzwellEditorApplication::shutdown()
{
    // The name goes before the message loop does: a later start then runs as
    // the instance rather than handing over to a program that is going.
    if (instanceChannel != nullptr)
        instanceChannel->stop();
    session->stopWatching();
    session->disconnect();
}

void quarzwellEditorApplication::actionListenerCallback (const juce::String& message)
{
    session->dispatch (parseAction (message));
}
