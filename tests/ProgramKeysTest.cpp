#include "KeyboardTestSupport.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/MainAppWindow.h"
#include "app/PanelLook.h"
#include "app/QuarzwellApplication.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"

#include <gtest/gtest.h>

// The program's own questions, as its boxes and name dialog put them with its
// main window behind, answered from the keyboard under a window manager.
using namespace testing_support;
using keyboard_testing::OnDialog;

namespace
{
std::function<void (juce::TopLevelWindow&)> keys (std::vector<unsigned long> sequence)
{
    return [sequence] (juce::TopLevelWindow&) { keyboard_testing::tapAll (sequence); };
}

class ProgramKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("program-keys");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        setPlaces (placesInFolder.get());
        setDialogs (&windowDialogs);
    }

    void TearDown() override
    {
        setDialogs (nullptr);
        setPlaces (nullptr);
        root.deleteRecursively();
    }

    juce::File root;
    std::unique_ptr<FolderPlaces> placesInFolder;
    WindowDialogs windowDialogs { &panel_look::get() };
};
} // namespace

// No instrument at start: Return on "No instrument found" searches again,
// Escape gives up, and Return closes the word that editing is disabled.
TEST_F (ProgramKeys, NoInstrumentReturnSearchesAgainAndEscapeGivesUp)
{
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
    EXPECT_FALSE (app.isConnected());
    EXPECT_EQ (app.getMainWindow().getEditor().getConnectionLabel().getText(), "NOT Connected");
    app.shutdown();
}
