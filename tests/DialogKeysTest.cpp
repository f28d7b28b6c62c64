#include "KeyboardTestSupport.h"

#include "app/PanelLook.h"
#include "platform/DialogParts.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"

#include <gtest/gtest.h>

// Every box of the window program under a window manager, answered with real
// keys as a musician answers it: Return takes the button that has the focus
// (the first one when the box opens), Escape and the manager's close are the
// cautious answer, Tab moves between the buttons.
using keyboard_testing::OnDialog;

namespace
{
using Keys = std::function<void (juce::TopLevelWindow&)>;

Keys tap (std::initializer_list<unsigned long> keys)
{
    const std::vector<unsigned long> sequence (keys);
    return [sequence] (juce::TopLevelWindow&) { keyboard_testing::tapAll (sequence); };
}

// A key, a picture of the window (under test-output/), another key.
Keys tapWithPicture (unsigned long first, const char* picture, unsigned long second)
{
    return [=] (juce::TopLevelWindow& window) {
        keyboard_testing::tapAll ({ first });
        keyboard_testing::pump (60);
        gui_testing::saveImage (gui_testing::render (window), gui_testing::outputFolder().getChildFile (juce::String (picture) + ".png"));
        keyboard_testing::tapAll ({ second });
    };
}

const Keys closeIt = [] (juce::TopLevelWindow& window) { keyboard_testing::closeThroughWindowManager (window); };

// One kind of box, with its answer as a number: OK/Cancel as 1/0, Yes/No/
// Cancel as Dialogs numbers them, a box that only closes as 0.
struct Box
{
    const char* title;
    std::function<int (WindowDialogs&)> show;
};

const Box okCancel { "Delete presets :", [] (WindowDialogs& d) {
                        return d.showOkCancel (DialogIcon::question, "Delete presets :", "Delete these presets?") ? 1 : 0;
                    } };
const Box yesNoCancel { "Overwrite preset :", [] (WindowDialogs& d) {
                           return (int) d.showYesNoCancel (DialogIcon::question, "Overwrite preset :", "Overwrite it?");
                       } };
const Box message { "Connection", [] (WindowDialogs& d) {
                       d.showMessage (DialogIcon::warning, "Connection", "Quarzwell has been disconnected !");
                       return 0;
                   } };
// 1 when the address was copied.
const Box address { "Web page", [] (WindowDialogs& d) {
                       const juce::String url ("https://quarzwell.example.org/connection");
                       juce::SystemClipboard::copyTextToClipboard ("something else");
                       d.showAddress (DialogIcon::warning, "Web page", "No web browser could be started.", url);
                       return juce::SystemClipboard::getTextFromClipboard() == url ? 1 : 0;
                   } };

struct BoxCase
{
    const char* what;
    const Box& box;
    Keys keys;
    int expected;
};
} // namespace

TEST (DialogKeys, EachBoxAnswersReturnEscapeTabAndTheWindowManagersClose)
{
    const BoxCase cases[] = {
        { "OK/Cancel, Return", okCancel, tap ({ XK_Return }), 1 },
        { "OK/Cancel, Escape", okCancel, tap ({ XK_Escape }), 0 },
        { "OK/Cancel, Tab to Cancel, Return", okCancel, tap ({ XK_Tab, XK_Return }), 0 },
        { "OK/Cancel, the manager's close", okCancel, closeIt, 0 },
        { "Yes/No/Cancel, Return", yesNoCancel, tap ({ XK_Return }), Dialogs::yes },
        { "Yes/No/Cancel, Escape", yesNoCancel, tap ({ XK_Escape }), Dialogs::cancel },
        { "Yes/No/Cancel, Tab to No, Return", yesNoCancel, tapWithPicture (XK_Tab, "keyboard-focus-on-no", XK_Return), Dialogs::no },
        { "Yes/No/Cancel, Tab to Cancel, Return", yesNoCancel, tap ({ XK_Tab, XK_Tab, XK_Return }), Dialogs::cancel },
        { "Yes/No/Cancel, the manager's close", yesNoCancel, closeIt, Dialogs::cancel },
        { "message, Return", message, tap ({ XK_Return }), 0 },
        { "message, Escape", message, tap ({ XK_Escape }), 0 },
        { "message, the manager's close", message, closeIt, 0 },
        { "address, Return", address, tap ({ XK_Return }), 0 },
        { "address, Escape", address, tap ({ XK_Escape }), 0 },
        { "address, Tab to Copy, Return", address, tap ({ XK_Tab, XK_Return }), 1 },
        { "address, the manager's close", address, closeIt, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WindowDialogs windowDialogs (&panel_look::get());
        OnDialog on (c.box.title, c.keys);
        const int answer = c.box.show (windowDialogs);
        EXPECT_TRUE (on.closedByIt()) << on.problem();
        EXPECT_EQ (answer, c.expected);
    }
}

// The name dialog of copy and rename: it opens with the name selected in the
// field, so that typing replaces it; Return is OK, Escape and the close
// button of its frame change nothing.
TEST (DialogKeys, TheNameDialogTakesATypedNameOnlyOnOk)
{
    struct Case
    {
        const char* what;
        Keys keys;
        bool accepted;
    };
    const Case cases[] = {
        { "Return", tap ({ XK_Return }), true },
        { "Escape", tap ({ XK_Escape }), false },
        { "the close button", closeIt, false },
        { "Tab to OK, Return", tap ({ XK_Tab, XK_Return }), true },
        { "Tab to Cancel, Return", tap ({ XK_Tab, XK_Tab, XK_Return }), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String shownName, selected;
        bool fieldFocused = false;
        OnDialog on ("Rename preset :", [&] (juce::TopLevelWindow& window) {
            auto* form = dynamic_cast<NameForm*> (static_cast<juce::DialogWindow&> (window).getContentComponent());
            ASSERT_NE (form, nullptr);
            shownName = form->getField().getText();
            selected = form->getField().getHighlightedText();
            fieldFocused = form->getField().hasKeyboardFocus (false);
            x_keyboard::type ("Warm Pad");
            ASSERT_TRUE (gui_testing::Mouse::pumpUntil (window, [&] { return form->getTypedName() == "Warm Pad"; }, 5000))
                << "typed: " << form->getTypedName();
            if (c.accepted)
                keyboard_testing::saveFramedPicture (window, "name-dialog-typed");
            c.keys (window);
        });
        WindowDialogs windowDialogs (&panel_look::get());
        juce::String name = "Bass";
        const bool accepted = windowDialogs.askForName ("Rename preset :", {}, name);

        EXPECT_TRUE (on.closedByIt()) << on.problem();
        EXPECT_EQ (shownName, "Bass");
        EXPECT_EQ (selected, "Bass");
        EXPECT_TRUE (fieldFocused);
        EXPECT_EQ (accepted, c.accepted);
        EXPECT_EQ (name, c.accepted ? "Warm Pad" : "Bass");
    }
}

// A blank name can't be taken: OK is greyed and Return waits for a name.
TEST (DialogKeys, TheNameDialogWaitsForANameWhileTheFieldIsBlank)
{
    bool okWhileBlank = true, upAfterReturn = false;
    OnDialog on ("Copy preset :", [&] (juce::TopLevelWindow& window) {
        auto* form = dynamic_cast<NameForm*> (static_cast<juce::DialogWindow&> (window).getContentComponent());
        ASSERT_NE (form, nullptr);
        tap ({ XK_Delete, XK_Return }) (window);
        okWhileBlank = form->getOkButton().isEnabled();
        upAfterReturn = window.isCurrentlyModal (false) && form->getTypedName().isEmpty();
        gui_testing::saveImage (gui_testing::render (window), gui_testing::outputFolder().getChildFile ("name-dialog-blank.png"));
        x_keyboard::type ("Pad 2");
        ASSERT_TRUE (gui_testing::Mouse::pumpUntil (window, [&] { return form->getTypedName() == "Pad 2"; }, 5000));
        tap ({ XK_Return }) (window);
    });
    WindowDialogs windowDialogs (&panel_look::get());
    juce::String name = "Pad";
    EXPECT_TRUE (windowDialogs.askForName ("Copy preset :", {}, name));
    EXPECT_TRUE (on.closedByIt()) << on.problem();
    EXPECT_FALSE (okWhileBlank);
    EXPECT_TRUE (upAfterReturn);
    EXPECT_EQ (name, "Pad 2");
}

// Escape cancels every chooser, whichever of its parts has the focus when it opens.
TEST (DialogKeys, EscapeCancelsEachChooser)
{
    // The choosers open in a documents folder of the test's own, with a file to choose.
    const auto root = juce::File::createTempFile ("choosers");
    FolderPlaces folders (root);
    folders.documentsFolder().createDirectory();
    folders.documentsFolder().getChildFile ("Bass.preset").replaceWithText ("x");
    setPlaces (&folders);

    struct Case
    {
        const char* title;
        std::function<bool (WindowDialogs&)> choseSomething;
    };
    const Case cases[] = {
        { "Import presets :", [] (WindowDialogs& d) {
             return ! d.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset").isEmpty();
         } },
        { "Export presets :", [] (WindowDialogs& d) {
             return d.chooseFolder ("Export presets :", ChooserKind::exportFolder) != juce::File();
         } },
        { "Back up settings :", [] (WindowDialogs& d) {
             return d.chooseFileToSave ("Back up settings :", ChooserKind::settingsBackup, "settings.txt", "*.txt")
                    != juce::File();
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        OnDialog on (c.title, tap ({ XK_Escape }));
        WindowDialogs windowDialogs (&panel_look::get());
        EXPECT_FALSE (c.choseSomething (windowDialogs));
        EXPECT_TRUE (on.closedByIt()) << on.problem();
    }
    setPlaces (nullptr);
    root.deleteRecursively();
}
