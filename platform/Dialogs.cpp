#include "Dialogs.h"

#include <atomic>

namespace
{
std::atomic<Dialogs*> installedDialogs { nullptr };

juce::MessageBoxIconType iconType (DialogIcon icon)
{
    switch (icon)
    {
        case DialogIcon::warning: return juce::MessageBoxIconType::WarningIcon;
        case DialogIcon::question: return juce::MessageBoxIconType::QuestionIcon;
        case DialogIcon::information: break;
    }
    return juce::MessageBoxIconType::InfoIcon;
}
} // namespace

Dialogs& dialogs()
{
    if (auto* d = installedDialogs.load())
        return *d;
    static WindowDialogs windowDialogs;
    return windowDialogs;
}

void setDialogs (Dialogs* replacement)
{
    installedDialogs = replacement;
}

//==============================================================================
void WindowDialogs::showMessage (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBox (iconType (icon), title, message);
}

bool WindowDialogs::showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    return juce::NativeMessageBox::showOkCancelBox (iconType (icon), title, message);
}

Dialogs::Answer WindowDialogs::showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    return (Answer) juce::NativeMessageBox::showYesNoCancelBox (iconType (icon), title, message);
}

juce::Array<juce::File> WindowDialogs::chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder,
                                                          const juce::String& patterns)
{
    juce::FileChooser chooser (title, initialFolder, patterns);
    if (chooser.browseForMultipleFilesToOpen())
        return chooser.getResults();
    return {};
}

juce::File WindowDialogs::chooseFolder (const juce::String& title, const juce::File& initialFolder)
{
    juce::FileChooser chooser (title, initialFolder);
    if (chooser.browseForDirectory())
        return chooser.getResult();
    return {};
}

bool WindowDialogs::askForName (const juce::String& title, const juce::String&, juce::String& name)
{
    // A black, fixed-size window holding the text; Escape or the close button
    // end it, and the flow goes on with the text however it was closed.
    juce::TextEditor editor;
    editor.setSize (240, 120);
    editor.setText (name, false);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setNonOwned (&editor);
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.componentToCentreAround = juce::TopLevelWindow::getActiveTopLevelWindow();
    options.runModal();

    name = editor.getText();
    return true;
}

//==============================================================================
void ScriptedDialogs::planOkCancel (bool ok)
{
    std::lock_guard<std::mutex> lock (mutex);
    okCancelPlan.push_back (ok);
}

void ScriptedDialogs::planYesNoCancel (Answer answer)
{
    std::lock_guard<std::mutex> lock (mutex);
    yesNoCancelPlan.push_back (answer);
}

void ScriptedDialogs::planFiles (juce::Array<juce::File> files)
{
    std::lock_guard<std::mutex> lock (mutex);
    filesPlan.push_back (std::move (files));
}

void ScriptedDialogs::planFolder (juce::File folder)
{
    std::lock_guard<std::mutex> lock (mutex);
    folderPlan.push_back (std::move (folder));
}

void ScriptedDialogs::planName (juce::String name)
{
    std::lock_guard<std::mutex> lock (mutex);
    namePlan.push_back (std::move (name));
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return log;
}

int ScriptedDialogs::countTitled (const juce::String& title) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return (int) std::count_if (log.begin(), log.end(), [&] (const Shown& s) { return s.title == title; });
}

void ScriptedDialogs::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    log.clear();
    okCancelPlan.clear();
    yesNoCancelPlan.clear();
    filesPlan.clear();
    folderPlan.clear();
    namePlan.clear();
}

void ScriptedDialogs::record (DialogKind kind, DialogIcon icon, const juce::String& title, const juce::String& message)
{
    log.push_back ({ kind, icon, title, message });
}

void ScriptedDialogs::showMessage (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::message, icon, title, message);
}

bool ScriptedDialogs::showOkCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::okCancel, icon, title, message);
    if (okCancelPlan.empty())
        return false;
    auto ok = okCancelPlan.front();
    okCancelPlan.pop_front();
    return ok;
}

Dialogs::Answer ScriptedDialogs::showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::yesNoCancel, icon, title, message);
    if (yesNoCancelPlan.empty())
        return cancel;
    auto answer = yesNoCancelPlan.front();
    yesNoCancelPlan.pop_front();
    return answer;
}

juce::Array<juce::File> ScriptedDialogs::chooseFilesToOpen (const juce::String& title, const juce::File&, const juce::String&)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::chooseFiles, DialogIcon::question, title, {});
    if (filesPlan.empty())
        return {};
    auto files = filesPlan.front();
    filesPlan.pop_front();
    return files;
}

juce::File ScriptedDialogs::chooseFolder (const juce::String& title, const juce::File&)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::chooseFolder, DialogIcon::question, title, {});
    if (folderPlan.empty())
        return {};
    auto folder = folderPlan.front();
    folderPlan.pop_front();
    return folder;
}

bool ScriptedDialogs::askForName (const juce::String& title, const juce::String& message, juce::String& name)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::askName, DialogIcon::question, title, message);
    if (namePlan.empty() || namePlan.front().isEmpty())
    {
        if (! namePlan.empty())
            namePlan.pop_front();
        return false;
    }
    name = namePlan.front();
    namePlan.pop_front();
    return true;
}
