/*
 * These tests start the whole editor application on a temporary folder, with either no MIDI ports
 * or a simulated instrument, and answer the program's own questions from the keyboard. Each
 * OnDialog waits for a window with a given title and runs an action on it. A pointer to the
 * OnDialog answered before it puts several in order. NotingWindowDialogs passes every question on
 * to the real dialogs and records its text, so the wording can be checked. The fixture installs
 * its places and dialogs before the application starts and removes them before deleting the
 * folder.
 */
#include "KeyboardTestSupport.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIPresetsTab.h"
#include "app/MainAppWindow.h"
#include "app/PanelLook.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "platform/DialogParts.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"
#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

// The program's own questions, as its boxes and name dialog put them with its
// main window behind, answered from the keyboard under a window manager.
using namespace testing_support;
using gui_testing::Mouse;
using keyboard_testing::OnDialog;

namespace
{
// Returns an action that ignores the window and taps the keysyms in the given order. The vector is
// captured by value, so the action can still run after this call has returned.
std::function<void (juce::TopLevelWindow&)> keys (std::vector<unsigned long> sequence)
{
    return [sequence] (juce::TopLevelWindow&) { keyboard_testing::tapAll (sequence); };
}

// A name typed over the proposed one, then Return.
std::function<void (juce::TopLevelWindow&)> typeName (const char* name)
{
    // The typed keys only reach the field through the event loop. So the action waits up to 5000
    // ms until the focused TextEditor shows exactly `name`, and only then presses Return;
    // otherwise Return could confirm a partly typed name. A failed ASSERT only leaves this lambda,
    // so Return is never pressed and the dialog's OnDialog reports the problem.
    return [name] (juce::TopLevelWindow& window) {
        x_keyboard::type (name);
        const auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (field, nullptr) << "the name field has not the focus";
        ASSERT_TRUE (Mouse::pumpUntil (window, [&] { return field->getText() == name; }, 5000)) << field->getText();
        keyboard_testing::tapAll ({ XK_Return });
    };
}

// Types a name over the proposed one, then ends the dialog with `finish`.
std::function<void (juce::TopLevelWindow&)> typeThen (const char* name, std::function<void (juce::TopLevelWindow&)> finish)
{
    // Works like typeName, except that once the field holds `name` the window goes to `finish`
    // instead of Return being pressed. This lets a test end the dialog with Escape, Cancel or a
    // close.
    return [name, finish] (juce::TopLevelWindow& window) {
        x_keyboard::type (name);
        const auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (field, nullptr) << "the name field has not the focus";
        ASSERT_TRUE (Mouse::pumpUntil (window, [&] { return field->getText() == name; }, 5000)) << field->getText();
        finish (window);
    };
}

// Precondition: `window` is the name dialog, a DialogWindow whose content component is a NameForm.
NameForm& nameFormOf (juce::TopLevelWindow& window)
{
    return *dynamic_cast<NameForm*> (static_cast<juce::DialogWindow&> (window).getContentComponent());
}

// The program's real boxes, each question also noted with its title and message.
class NotingWindowDialogs : public WindowDialogs
{
public:
    using WindowDialogs::WindowDialogs;

    // Each question is recorded before the real box is shown. The order in `asked` is therefore
    // the order in which the program asked.
    Answer showYesNoCancel (DialogIcon icon, const juce::String& title, const juce::String& message) override
    {
        asked.add (title + " " + message);
        return WindowDialogs::showYesNoCancel (icon, title, message);
    }
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override
    {
        // The bracketed part is the name proposed when the dialog opens. For a rename of Lead this
        // gives "... [Lead]".
        asked.add (title + " " + message + " [" + name + "]");
        return WindowDialogs::askForName (title, message, name);
    }

    juce::StringArray asked;
};

class ProgramKeys : public ::testing::Test
{
protected:
    // The temporary file's path is used as the root folder, so the presets and the trash of
    // FolderPlaces lie under it. Both are installed before any application exists, because the
    // application reads them from the start.
    void SetUp() override
    {
        root = juce::File::createTempFile ("program-keys");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        setPlaces (placesInFolder.get());
        setDialogs (&windowDialogs);
    }

    void TearDown() override
    {
        // The program-wide pointers are cleared before the folder and the fixture's objects go
        // away.
        setDialogs (nullptr);
        setPlaces (nullptr);
        root.deleteRecursively();
    }

    // A click on one of the presets tab's buttons, with the instrument just
    // heard from; the boxes it opens are answered by the OnDialogs set up.
    static void clickButton (quarzwellEditorApplication& app, juce::Button& button, const OnDialog& last)
    {
        // The session is told it has just heard from the instrument, so the button's action finds
        // it alive.
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        Mouse::click (button);
        // Waits up to 30 s for the last OnDialog in the chain to finish. An EXPECT is used so that
        // the test's own checks still run and report what happened.
        EXPECT_TRUE (Mouse::pumpUntil (app.getMainWindow(), [&] { return last.finished(); }, 30000));
    }

    juce::File root;
    std::unique_ptr<FolderPlaces> placesInFolder;
    // The boxes are drawn with the program's panel look.
    NotingWindowDialogs windowDialogs { &panel_look::get() };
};
} // namespace

// No instrument at start: Return on "No instrument found" searches again,
// Escape gives up, and Return closes the word that editing is disabled.
TEST_F (ProgramKeys, NoInstrumentReturnSearchesAgainAndEscapeGivesUp)
{
    // With no ports the search at start finds nothing. The ports are cleared only after
    // initialise, because the search and all three questions happen inside it.
    VirtualMidiPorts noPorts;
    setMidiPorts (&noPorts);
    OnDialog retry ("No instrument found", keys ({ XK_Return }));
    OnDialog giveUp ("No instrument found", keys ({ XK_Escape }), &retry);
    OnDialog disabled ("No instrument found", keys ({ XK_Return }), &giveUp);

    quarzwellEditorApplication app;
    app.initialise ({});
    setMidiPorts (nullptr);

    EXPECT_TRUE (retry.closedByIt()) << retry.problem();
    EXPECT_TRUE (giveUp.closedByIt()) << giveUp.problem();
    EXPECT_TRUE (disabled.closedByIt()) << disabled.problem();
    // After giving up, the session stays unconnected and the editor's label says so.
    EXPECT_FALSE (app.getSession().isConnected());
    EXPECT_EQ (app.getMainWindow().getEditor().getConnectionLabel().getText(), "NOT Connected");
    app.shutdown();
}

// The presets tab: Escape keeps a preset that Delete would trash, Return
// trashes it; a name typed in the rename dialog and Return renames; Escape on
// the question whether to overwrite another preset changes nothing.
TEST_F (ProgramKeys, PresetQuestionsAnsweredFromTheKeyboard)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tabs = app.getMainWindow().getEditor().getTabs();
    // Tab button index 2 is clicked before the presets tab is used.
    Mouse::click (*tabs.getTabbedButtonBar().getTabButton (2));
    auto& tab = app.getMainWindow().getEditor().getPresetsTab();

    const auto folder = presetsFolder();
    folder.createDirectory();
    const auto bass = folder.getChildFile ("Bass.preset"), lead = folder.getChildFile ("Lead.preset");
    bass.replaceWithText ("bass bytes");
    lead.replaceWithText ("lead bytes");
    // The two files were written behind the tab's back, so a refresh is needed before the tab
    // lists them.
    tab.refresh();
    ASSERT_EQ (tab.getListedFiles().size(), 2);

    {
        SCOPED_TRACE ("Delete, Escape");
        tab.selectFiles ({ bass });
        OnDialog question ("Delete presets :", keys ({ XK_Escape }));
        clickButton (app, tab.getDeleteButton(), question);
        EXPECT_TRUE (question.closedByIt()) << question.problem();
        EXPECT_EQ (bass.loadFileAsString(), "bass bytes");
    }
    {
        SCOPED_TRACE ("Rename, a new name and Return");
        tab.selectFiles ({ lead });
        OnDialog naming ("Rename preset :", typeName ("Lead 2"));
        clickButton (app, tab.getRenameButton(), naming);
        EXPECT_TRUE (naming.closedByIt()) << naming.problem();
        // A rename moves the file: the old name is gone and the new one keeps the old contents.
        EXPECT_FALSE (lead.exists());
        EXPECT_EQ (folder.getChildFile ("Lead 2.preset").loadFileAsString(), "lead bytes");
    }
    {
        SCOPED_TRACE ("Rename onto another preset, Escape on the question");
        // Refreshed so that "Lead 2.preset", made by the last step, is listed and can be selected.
        tab.refresh();
        tab.selectFiles ({ folder.getChildFile ("Lead 2.preset") });
        OnDialog naming ("Rename preset :", typeName ("Bass"));
        // The name dialog comes first; the overwrite question opens once "Bass" is confirmed.
        OnDialog question ("Overwrite preset :", keys ({ XK_Escape }), &naming);
        clickButton (app, tab.getRenameButton(), question);
        EXPECT_TRUE (question.closedByIt()) << question.problem();
        EXPECT_EQ (bass.loadFileAsString(), "bass bytes");
        EXPECT_EQ (folder.getChildFile ("Lead 2.preset").loadFileAsString(), "lead bytes");
    }
    {
        SCOPED_TRACE ("Delete, Return");
        tab.selectFiles ({ bass });
        OnDialog question ("Delete presets :", keys ({ XK_Return }));
        clickButton (app, tab.getDeleteButton(), question);
        EXPECT_TRUE (question.closedByIt()) << question.problem();
        EXPECT_FALSE (bass.exists());
        // A delete moves the file to the trash under "files/" instead of removing it.
        EXPECT_TRUE (placesInFolder->trashFolder().getChildFile ("files/Bass.preset").existsAsFile());
    }
    app.shutdown();
}

// Rename and copy as a musician does them: Escape, Cancel and the window
// manager's close change nothing; the name the preset has, taken with Return,
// is not asked about; a name that another preset has is asked about by that
// name, and Return there replaces it.
TEST_F (ProgramKeys, RenameAndCopyCancelledOrConfirmedFromTheKeyboard)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tabs = app.getMainWindow().getEditor().getTabs();
    Mouse::click (*tabs.getTabbedButtonBar().getTabButton (2));
    auto& tab = app.getMainWindow().getEditor().getPresetsTab();

    const auto folder = presetsFolder();
    folder.createDirectory();
    const auto bass = folder.getChildFile ("Bass.preset"), lead = folder.getChildFile ("Lead.preset");
    bass.replaceWithText ("bass bytes");
    lead.replaceWithText ("lead bytes");
    // The count of 2 also catches a file such as "Other.preset" created by a rename that should
    // have been cancelled.
    auto unchanged = [&] {
        EXPECT_EQ (bass.loadFileAsString(), "bass bytes");
        EXPECT_EQ (lead.loadFileAsString(), "lead bytes");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    };
    tab.refresh();

    using Finish = std::function<void (juce::TopLevelWindow&)>;
    const struct
    {
        const char* what;
        Finish finish;
        // Only the Escape case saves a picture of the dialog.
        const char* picture; // of the dialog with the name typed, when named
    } cancels[] = {
        { "Escape", [] (juce::TopLevelWindow&) { keyboard_testing::tapAll ({ XK_Escape }); },
          "rename-dialog-in-the-program" },
        { "Cancel", [] (juce::TopLevelWindow& window) { Mouse::click (nameFormOf (window).getCancelButton()); }, nullptr },
        { "the window manager's close",
          [] (juce::TopLevelWindow& window) { keyboard_testing::closeThroughWindowManager (window); }, nullptr },
    };
    // Each way of cancelling renames Lead to "Other" and then ends the dialog. Afterwards both
    // files and the folder must be as before.
    for (const auto& c : cancels)
    {
        SCOPED_TRACE (juce::String ("Rename, a new name typed, then ") + c.what);
        tab.selectFiles ({ lead });
        OnDialog naming ("Rename preset :", typeThen ("Other", [&] (juce::TopLevelWindow& window) {
                             if (c.picture != nullptr)
                                 keyboard_testing::saveFramedPicture (window, c.picture);
                             c.finish (window);
                         }));
        clickButton (app, tab.getRenameButton(), naming);
        EXPECT_TRUE (naming.closedByIt()) << naming.problem();
        unchanged();
    }
    // Entry 0 comes from the first pass of the loop, since later passes only append. It shows the
    // proposed name, Lead.
    EXPECT_EQ (windowDialogs.asked[0], "Rename preset : New name of \"Lead\": [Lead]");

    {
        SCOPED_TRACE ("Rename, its own name and Return");
        // Cleared so the size counts only this rename's questions. One entry means the name dialog
        // was shown and Return on the unchanged name raised no overwrite question.
        windowDialogs.asked.clear();
        tab.selectFiles ({ lead });
        OnDialog naming ("Rename preset :", keys ({ XK_Return }));
        clickButton (app, tab.getRenameButton(), naming);
        EXPECT_TRUE (naming.closedByIt()) << naming.problem();
        EXPECT_EQ (windowDialogs.asked.size(), 1) << windowDialogs.asked.joinIntoString ("\n");
        unchanged();
    }
    {
        SCOPED_TRACE ("Copy onto Bass, Return on the question that names it");
        windowDialogs.asked.clear();
        tab.selectFiles ({ lead });
        OnDialog naming ("Copy preset :", typeName ("Bass"));
        OnDialog question ("Overwrite preset :", [] (juce::TopLevelWindow& window) {
            keyboard_testing::saveFramedPicture (window, "copy-overwrite-question");
            keyboard_testing::tapAll ({ XK_Return });
        }, &naming);
        clickButton (app, tab.getCopyButton(), question);
        EXPECT_TRUE (question.closedByIt()) << question.problem();
        // Exactly two questions: the copy's name dialog, then the overwrite question, which names
        // Bass.
        ASSERT_EQ (windowDialogs.asked.size(), 2);
        EXPECT_EQ (windowDialogs.asked[1], "Overwrite preset : A preset named \"Bass\" exists already. Replace it with a "
                                           "copy of \"Lead\"? No lets you choose another name.");
        // After the replace, Bass holds Lead's contents and Lead itself is untouched.
        EXPECT_EQ (bass.loadFileAsString(), "lead bytes");
        EXPECT_EQ (lead.loadFileAsString(), "lead bytes");
    }
    app.shutdown();
}
