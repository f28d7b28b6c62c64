#pragma once

// Helpers of the file chooser suites: a documents folder holding names that
// are not UTF-8 text, the program's choosers, and a driver that works the
// chooser window and the boxes after it with the real mouse while their
// modal loops run.

#include "GuiTestSupport.h"

#include "platform/Places.h"
#include "platform/StrictText.h"
#include "platform/WindowDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace chooser_testing
{
using gui_testing::Mouse;

// C1 BF a hundred times: the overlong form of U+007F, the name that overran
// the heap when JUCE's folder reader copied it.
inline std::string notTextBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "\xc1\xbf";
    return bytes;
}

// Removes a folder with everything in it, names that are not text included
// (JUCE's own deleteRecursively reads them with U+FFFD and can't remove them).
inline void removeAll (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

template <typename Type>
Type* findWithin (juce::Component& parent, std::function<bool (Type&)> wanted = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (! wanted || wanted (*found)))
            return found;
        if (auto* deeper = findWithin<Type> (*child, wanted))
            return deeper;
    }
    return nullptr;
}

inline juce::TextButton* buttonTitled (juce::Component& parent, const juce::String& text)
{
    return findWithin<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

// The documents folder of a user: a good preset file, a preset file and a
// settings backup whose names are not text, a folder whose name is not text,
// and a folder of more presets.
struct Desk
{
    Desk()
    {
        setPlaces (&places);
        documents.createDirectory();
        places.homeFolder().createDirectory();
        documents.getChildFile ("Good.preset").replaceWithText ("preset");
        documents.getChildFile ("More presets").getChildFile ("Bright.preset").create();
        const auto path = documents.getFullPathName().toStdString() + "/" + notTextBytes();
        for (const char* extension : { ".preset", ".txt" })
            if (std::FILE* file = std::fopen ((path + extension).c_str(), "w"))
                std::fclose (file);
        mkdir (path.c_str(), 0700);
    }
    ~Desk()
    {
        setPlaces (nullptr);
        removeAll (scratch.getFile());
    }

    juce::TemporaryFile scratch;
    FolderPlaces places { scratch.getFile() };
    juce::File documents = places.documentsFolder();
};

// What a chooser window showed when it was up and ready.
struct ChooserSeen
{
    juce::String title;
    juce::File root;
    juce::String nameField;
    bool actionEnabled = false;
    juce::StringArray names;
    juce::Image snapshot;
};

// Looks for the modal window on the display every few milliseconds: a
// chooser gets `act` (with the real mouse) once it has listed its folder, a
// box is read and closed with its OK button. Gives up (closing what is open)
// after a bound, so that no fault hangs the suite.
class Driver : private juce::Timer
{
public:
    using Act = std::function<void (juce::FileBrowserComponent&, juce::Component& window, juce::FileListComponent&)>;

    explicit Driver (Act whatToDo) : act (std::move (whatToDo)) { startTimer (50); }
    ~Driver() override { stopTimer(); }

    std::vector<ChooserSeen> choosers;
    juce::StringArray boxes; // "title. message" of each box

private:
    void timerCallback() override
    {
        if (busy)
            return;
        const juce::ScopedValueSetter<bool> working (busy, true);
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr)
            return;
        if (juce::Time::getMillisecondCounter() > giveUpAt)
        {
            ADD_FAILURE() << "gave up on " << modal->getName();
            modal->exitModalState (0);
            return;
        }
        if (auto* window = dynamic_cast<juce::FileChooserDialogBox*> (modal); window != nullptr && window != lastChooser.getComponent())
            handleChooser (*window);
        else if (auto* box = dynamic_cast<juce::AlertWindow*> (modal); box != nullptr && box != lastBox.getComponent())
        {
            lastBox = box;
            boxes.add (box->getDescription()); // "title. message"
            if (auto* ok = buttonTitled (*box, "OK"))
                Mouse::click (*ok);
        }
    }

    void handleChooser (juce::FileChooserDialogBox& window)
    {
        auto* browser = findWithin<juce::FileBrowserComponent> (window);
        auto* list = findWithin<juce::FileListComponent> (window);
        if (browser == nullptr || list == nullptr)
            return;
        auto& contents = list->directoryContentsList;
        if (! Mouse::pumpUntil (window, [&] { return ! contents.isStillLoading(); }, 10000))
            return;
        lastChooser = &window;
        Mouse::pumpUntil (window, [&] { return list->getNumRowsOnScreen() > 0; }, 2000);

        ChooserSeen seen;
        seen.title = window.getName();
        seen.root = browser->getRoot();
        if (auto* field = findWithin<juce::TextEditor> (*browser, [&] (juce::TextEditor& e) { return e.getParentComponent() == browser; }))
            seen.nameField = field->getText();
        if (auto* action = buttonTitled (window, browser->getActionVerb()))
            seen.actionEnabled = action->isEnabled();
        for (int i = 0; i < contents.getNumFiles(); ++i)
            seen.names.add (contents.getFile (i).getFileName());
        seen.snapshot = window.createComponentSnapshot (window.getLocalBounds());
        choosers.push_back (seen);
        act (*browser, window, *list);
    }

    Act act;
    bool busy = false;
    // The windows handled last: null once closed, so that a new one at the same address is handled too.
    juce::Component::SafePointer<juce::Component> lastChooser, lastBox;
    juce::uint32 giveUpAt = juce::Time::getMillisecondCounter() + 60000;
};

// Clicks the row of the first entry that is `wanted`, and waits until the
// chooser has taken it.
inline juce::File clickRow (juce::FileListComponent& list, std::function<bool (const juce::DirectoryContentsList::FileInfo&)> wanted)
{
    auto& contents = list.directoryContentsList;
    juce::DirectoryContentsList::FileInfo entry;
    for (int i = 0; i < contents.getNumFiles(); ++i)
        if (contents.getFileInfo (i, entry) && wanted (entry))
        {
            list.scrollToEnsureRowIsOnscreen (i);
            Mouse::clickAt (list, list.getRowPosition (i, true).getCentre());
            Mouse::pumpUntil (list, [&] { return list.getSelectedFile() == contents.getFile (i); }, 5000);
            return contents.getFile (i);
        }
    ADD_FAILURE() << "no such row";
    return {};
}

inline bool holdsReplacement (const juce::String& name)
{
    return name.containsChar (replacementCharacter);
}

inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (QUARZWELL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << name;
}

// The choosers as the program opens them.
// What JUCE's own chooser does with a name that is not text: read with
// U+FFFD, it names nothing on disk.
enum class NotText
{
    leftOut, // a folder chooser lists folders only, and it names no folder
    notTaken // listed; clicked, it is not taken (Open stays greyed, the name to save under stays)
};

struct Chooser
{
    const char* title;
    NotText notText;
    std::function<juce::Array<juce::File> (WindowDialogs&)> open;
};

inline const std::vector<Chooser>& programChoosers()
{
    static const std::vector<Chooser> all {
        { "Import presets :", NotText::notTaken, [] (WindowDialogs& d) { return d.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset"); } },
        { "Export presets :", NotText::leftOut, [] (WindowDialogs& d) { return juce::Array<juce::File> { d.chooseFolder ("Export presets :", ChooserKind::exportFolder) }; } },
        { "Back up all slots :", NotText::leftOut, [] (WindowDialogs& d) { return juce::Array<juce::File> { d.chooseFolder ("Back up all slots :", ChooserKind::slotFolder) }; } },
        { "Send folder to slots :", NotText::leftOut, [] (WindowDialogs& d) { return juce::Array<juce::File> { d.chooseFolder ("Send folder to slots :", ChooserKind::slotFolder) }; } },
        { "Back up settings :", NotText::notTaken, [] (WindowDialogs& d) {
             return juce::Array<juce::File> { d.chooseFileToSave ("Back up settings :", ChooserKind::settingsBackup, "Quarzwell settings.txt", "*.txt") }; } },
        { "Restore settings :", NotText::notTaken, [] (WindowDialogs& d) { return d.chooseFilesToOpen ("Restore settings :", ChooserKind::settingsBackup, "*.txt"); } },
    };
    return all;
}
} // namespace chooser_testing
