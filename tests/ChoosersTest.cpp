// The window program's file choosers (JUCE's own chooser window: no desktop
// chooser is installed here), driven with the real mouse through XTest while
// their modal loops run: folders holding names that are not UTF-8 text, where
// each chooser opens, and what it hands back.

#include "ChooserTestSupport.h"

using namespace chooser_testing;
using gui_testing::Mouse;

// Each of the program's choosers lists a folder holding such names, shows
// them with U+FFFD or leaves them out, and the program goes on. Clicked, such
// a name is not taken (it names nothing on disk), and nothing is handed back.
TEST (Choosers, NamesThatAreNotTextAreShownButNotTaken)
{
    Desk desk;
    for (const auto& chooser : programChoosers())
    {
        SCOPED_TRACE (chooser.title);
        WindowDialogs dialogs;
        bool handsItBack = false;
        Driver driver ([&] (juce::FileBrowserComponent& browser, juce::Component& window, juce::FileListComponent& list) {
            auto* action = buttonTitled (window, browser.getActionVerb());
            auto* cancel = buttonTitled (window, "Cancel");
            ASSERT_TRUE (action != nullptr && cancel != nullptr);
            if (chooser.notText == NotText::notTaken)
            {
                const auto clicked = clickRow (list, [] (const juce::DirectoryContentsList::FileInfo& entry) {
                    return holdsReplacement (entry.filename) && ! entry.isDirectory;
                });
                handsItBack = action->isEnabled() && browser.getSelectedFile (0) == clicked;
            }
            Mouse::click (*cancel);
        });
        const auto chosen = chooser.open (dialogs);

        EXPECT_TRUE (chosen.isEmpty() || chosen.getFirst() == juce::File()) << chosen.getFirst().getFullPathName();
        EXPECT_FALSE (handsItBack);
        EXPECT_TRUE (driver.boxes.isEmpty()) << driver.boxes.joinIntoString ("\n");
        ASSERT_EQ (driver.choosers.size(), 1u);
        const auto& seen = driver.choosers.front();
        EXPECT_EQ (seen.root.getFullPathName(), desk.documents.getFullPathName());
        EXPECT_TRUE (seen.names.contains ("More presets")) << seen.names.joinIntoString (", ");
        int shownWithReplacement = 0;
        for (const auto& name : seen.names)
            if (holdsReplacement (name))
            {
                ++shownWithReplacement;
                EXPECT_TRUE (name.startsWith (juce::String::repeatedString (juce::String::charToString (replacementCharacter), 200)))
                    << name;
            }
        EXPECT_EQ (shownWithReplacement > 0, chooser.notText == NotText::notTaken) << seen.names.joinIntoString (", ");
        if (juce::String (chooser.title) == "Import presets :")
            saveScreenshot (seen.snapshot, "chooser-with-a-name-not-text.png");
    }
}

// A good name among them is still taken, and a second chooser of the same
// kind opens where the first one was left.
TEST (Choosers, AChooserOpensWhereTheLastOfItsKindWasLeft)
{
    Desk desk;
    WindowDialogs dialogs;
    {
        Driver driver ([] (juce::FileBrowserComponent& browser, juce::Component& window, juce::FileListComponent& list) {
            // into "More presets" (a double click), then its preset
            auto morePresets = [] (const juce::DirectoryContentsList::FileInfo& entry) { return entry.filename == "More presets"; };
            clickRow (list, morePresets);
            clickRow (list, morePresets);
            Mouse::pumpUntil (window, [&] { return browser.getRoot().getFileName() == "More presets" && ! list.directoryContentsList.isStillLoading(); }, 10000);
            clickRow (list, [] (const juce::DirectoryContentsList::FileInfo& entry) { return entry.filename == "Bright.preset"; });
            if (auto* action = buttonTitled (window, browser.getActionVerb()))
                Mouse::click (*action);
        });
        const auto chosen = dialogs.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset");
        ASSERT_EQ (chosen.size(), 1);
        EXPECT_EQ (chosen[0], desk.documents.getChildFile ("More presets/Bright.preset"));
        EXPECT_TRUE (driver.boxes.isEmpty()) << driver.boxes.joinIntoString ("\n");
    }
    auto openAndCancel = [&] (std::function<void()> open) {
        Driver driver ([] (juce::FileBrowserComponent&, juce::Component& window, juce::FileListComponent&) {
            if (auto* cancel = buttonTitled (window, "Cancel"))
                Mouse::click (*cancel);
        });
        open();
        EXPECT_EQ (driver.choosers.size(), 1u);
        return driver.choosers.empty() ? ChooserSeen() : driver.choosers.front();
    };
    const auto secondImport = openAndCancel ([&] { dialogs.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset"); });
    EXPECT_EQ (secondImport.root, desk.documents.getChildFile ("More presets"));
    const auto restore = openAndCancel ([&] { dialogs.chooseFilesToOpen ("Restore settings :", ChooserKind::settingsBackup, "*.txt"); });
    EXPECT_EQ (restore.root, desk.documents) << "another kind keeps its own place";
}

// A folder chooser opens inside its start folder with an empty name field, so
// that Open takes that folder at once; without a documents folder it starts at home.
TEST (Choosers, AFolderChooserOpensInsideItsStartFolder)
{
    Desk desk;
    for (const bool withDocuments : { true, false })
    {
        SCOPED_TRACE (withDocuments ? "with a documents folder" : "without one");
        if (! withDocuments)
            removeAll (desk.documents);
        const auto start = withDocuments ? desk.documents : desk.places.homeFolder();
        WindowDialogs dialogs;
        Driver driver ([] (juce::FileBrowserComponent& browser, juce::Component& window, juce::FileListComponent&) {
            if (auto* action = buttonTitled (window, browser.getActionVerb()))
                Mouse::click (*action);
        });
        EXPECT_EQ (dialogs.chooseFolder ("Export presets :", ChooserKind::exportFolder).getFullPathName(),
                   start.getFullPathName());
        ASSERT_EQ (driver.choosers.size(), 1u);
        EXPECT_EQ (driver.choosers.front().root.getFullPathName(), start.getFullPathName());
        EXPECT_EQ (driver.choosers.front().nameField, "");
        EXPECT_TRUE (driver.choosers.front().actionEnabled) << "Open is not greyed";
        EXPECT_TRUE (driver.boxes.isEmpty()) << driver.boxes.joinIntoString ("\n");
    }
}
