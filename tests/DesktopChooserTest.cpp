// The program's choosers where the desktop has its own chooser: JUCE then
// runs zenity and reads the path it prints. A stand-in zenity first on PATH
// prints the path a user picked, as zenity does, byte for byte; a name that
// is not UTF-8 text comes back read with U+FFFD, and the program refuses it
// with a box, closed here with the real mouse. (JUCE decides once per process
// whether a desktop chooser is there, so this suite has a program of its own.)

#include "ChooserTestSupport.h"
#include "ScopedEnvironment.h"

#include <optional>

using namespace chooser_testing;

namespace
{
// zenity as JUCE runs it: it prints the chosen path and a newline, exits 0,
// and leaves its arguments in `arguments` beside itself.
struct StandInZenity
{
    explicit StandInZenity (const juce::File& where) : folder (where)
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("zenity");
        script.replaceWithText ("#!/bin/sh\n"
                                "here=\"$(dirname \"$0\")\"\n"
                                "printf '%s\\n' \"$@\" > \"$here/arguments\"\n"
                                "cat \"$here/chosen\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        pathWithZenity.emplace ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8());
    }

    // The bytes zenity prints next, as the path the user picked.
    void willPrint (const std::string& pathBytes) const
    {
        const auto file = folder.getChildFile ("chosen").getFullPathName().toStdString();
        if (std::FILE* out = std::fopen (file.c_str(), "w"))
        {
            std::fputs ((pathBytes + "\n").c_str(), out);
            std::fclose (out);
        }
    }

    juce::StringArray arguments() const
    {
        juce::StringArray lines;
        lines.addLines (folder.getChildFile ("arguments").loadFileAsString());
        return lines;
    }

    juce::File folder;
    std::optional<ScopedEnvironment> pathWithZenity;
};
} // namespace

TEST (DesktopChooser, NamesThatAreNotTextAreRefusedWithABox)
{
    Desk desk;
    StandInZenity zenity (desk.scratch.getFile().getChildFile ("bin"));
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()) << "the stand-in zenity was not found on PATH";

    const auto documents = desk.documents.getFullPathName().toStdString();
    for (const auto& chooser : programChoosers())
    {
        SCOPED_TRACE (chooser.title);
        const std::string extension = juce::String (chooser.title).contains ("settings") ? ".txt" : ".preset";
        zenity.willPrint (documents + "/" + notTextBytes() + (chooser.notText == NotText::leftOut ? "" : extension));
        WindowDialogs dialogs;
        Driver driver ([] (juce::FileBrowserComponent&, juce::Component&, juce::FileListComponent&) {
            ADD_FAILURE() << "JUCE's own chooser opened";
        });
        const auto chosen = chooser.open (dialogs);

        EXPECT_TRUE (chosen.isEmpty() || chosen.getFirst() == juce::File()) << chosen.getFirst().getFullPathName();
        EXPECT_TRUE (zenity.arguments().contains ("--title=" + juce::String (chooser.title)))
            << zenity.arguments().joinIntoString (" ");
        ASSERT_EQ (driver.boxes.size(), 1) << driver.boxes.joinIntoString ("\n");
        const auto shownPath = desk.documents.getFullPathName() + "/"
                               + juce::String::repeatedString (juce::String::charToString (replacementCharacter), 200);
        EXPECT_TRUE (driver.boxes[0].startsWith (juce::String (chooser.title) + ". The name of \"" + shownPath)) << driver.boxes[0];
        EXPECT_TRUE (driver.boxes[0].contains ("is not UTF-8 text")) << driver.boxes[0];
        EXPECT_TRUE (driver.boxes[0].contains ("Rename it in the file manager")) << driver.boxes[0];
    }

    // A good name is handed back as it was picked, with no box.
    WindowDialogs dialogs;
    Driver driver ([] (juce::FileBrowserComponent&, juce::Component&, juce::FileListComponent&) {});
    zenity.willPrint (documents + "/Good.preset");
    const auto chosen = dialogs.chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, "*.preset");
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen[0], desk.documents.getChildFile ("Good.preset"));
    EXPECT_TRUE (driver.boxes.isEmpty()) << driver.boxes.joinIntoString ("\n");
}
