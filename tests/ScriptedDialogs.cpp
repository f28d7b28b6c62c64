/*
 * Implements a Dialogs that shows nothing: each call appends a Shown entry to log and, for
 * questions, takes the front of that kind's plan. When that plan is empty it gives a refusing
 * answer: false, cancel, an empty file, an empty list or no name. One mutex guards the log and all
 * six plans, so plans queued by the test and boxes raised by the code under test may interleave
 * across threads. record takes no lock of its own and needs its caller to hold the mutex. clear()
 * resets the log and the plans together between scenarios.
 */
#include "ScriptedDialogs.h"

#include <algorithm>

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

void ScriptedDialogs::planFileToSave (juce::File file)
{
    std::lock_guard<std::mutex> lock (mutex);
    fileToSavePlan.push_back (std::move (file));
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const
{
    std::lock_guard<std::mutex> lock (mutex);
    // Returns a copy taken under the lock, so a caller can walk it while other threads go on
    // recording.
    return log;
}

int ScriptedDialogs::countTitled (const juce::String& title) const
{
    std::lock_guard<std::mutex> lock (mutex);
    // Counts across every kind. For example, two message boxes and one Ok/Cancel box, all with the
    // same title, give 3.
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
    fileToSavePlan.clear();
    namePlan.clear();
}

void ScriptedDialogs::record (DialogKind kind, DialogIcon icon, const juce::String& title, const juce::String& message)
{
    // Every caller already holds mutex. Locking it here again would deadlock, since std::mutex is
    // not recursive.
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
    // An unplanned Ok/Cancel question answers false, the Cancel side.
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
    // An unplanned Yes/No/Cancel question answers cancel, not no.
    if (yesNoCancelPlan.empty())
        return cancel;
    auto answer = yesNoCancelPlan.front();
    yesNoCancelPlan.pop_front();
    return answer;
}

juce::Array<juce::File> ScriptedDialogs::chooseFilesToOpen (const juce::String& title, ChooserKind, const juce::String&)
{
    std::lock_guard<std::mutex> lock (mutex);
    // Choosers are logged with the question icon and an empty message, since their calls carry
    // neither. Chooser kind and patterns are ignored.
    record (DialogKind::chooseFiles, DialogIcon::question, title, {});
    if (filesPlan.empty())
        return {};
    auto files = filesPlan.front();
    filesPlan.pop_front();
    return files;
}

juce::File ScriptedDialogs::chooseFolder (const juce::String& title, ChooserKind)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::chooseFolder, DialogIcon::question, title, {});
    if (folderPlan.empty())
        return {};
    auto folder = folderPlan.front();
    folderPlan.pop_front();
    return folder;
}

juce::File ScriptedDialogs::chooseFileToSave (const juce::String& title, ChooserKind, const juce::String&, const juce::String&)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::chooseFileToSave, DialogIcon::question, title, {});
    if (fileToSavePlan.empty())
        return {};
    auto file = fileToSavePlan.front();
    fileToSavePlan.pop_front();
    return file;
}

bool ScriptedDialogs::askForName (const juce::String& title, const juce::String& message, juce::String& name)
{
    std::lock_guard<std::mutex> lock (mutex);
    record (DialogKind::askName, DialogIcon::question, title, message);
    // An empty planned name is used up like any other entry and reports Cancel. So planName("")
    // then planName("a") gives false and then true with name "a". On false, name is left as the
    // caller passed it.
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
