#include "GuiTestSupport.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIPresetsTab.h"
#include "app/MainAppWindow.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "app/SlotProgressWindow.h"
#include "platform/Places.h"
#include "presets/SlotBackup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

// Closing the main window while "Back up all slots..." runs. The close ends
// the program's message loop for good, so this case is a program of its own.

using namespace testing_support;
using gui_testing::Mouse;

namespace
{
const std::string presetKeyText = "MtcdnlllmnmvVpybCtrunaQshc";

// A preset file read without the program's own code: every byte XORed with
// the key from its fifth byte on, then the key, 00 and the 87 preset bytes.
std::optional<std::vector<uint8_t>> decodePresetFile (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() != presetKeyText.size() + 1 + 87)
        return std::nullopt;
    std::vector<uint8_t> bytes (static_cast<const uint8_t*> (block.getData()),
                                static_cast<const uint8_t*> (block.getData()) + block.getSize());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= (uint8_t) presetKeyText[(4 + i) % presetKeyText.size()];
    if (! std::equal (presetKeyText.begin(), presetKeyText.end(), bytes.begin()) || bytes[presetKeyText.size()] != 0)
        return std::nullopt;
    return std::vector<uint8_t> (bytes.begin() + (long) presetKeyText.size() + 1, bytes.end());
}
} // namespace

// The window manager's close calls the main window's closeButtonPressed: the
// run stops as Cancel stops it (the slot in flight finishes, its file whole;
// no other slot starts), then the program quits.
TEST (CloseDuringSlotRun, StopsTheRunAsCancelDoesThenQuits)
{
    const auto root = juce::File::createTempFile ("close-during-slot-run");
    FolderPlaces places (root);
    places.documentsFolder().createDirectory();
    ScriptedDialogs boxes;
    setDialogs (&boxes);
    setPlaces (&places);
    showSlotProgressWindows();

    {
        SimulatedRig rig;
        quarzwellEditorApplication app;
        app.initialise ({});
        ASSERT_TRUE (app.getSession().isConnected());
        auto& tabs = app.getMainWindow().getEditor().getTabs();
        Mouse::click (*tabs.getTabbedButtonBar().getTabButton (2));
        ASSERT_EQ (tabs.getCurrentTabName(), "Presets");
        auto& tab = app.getMainWindow().getEditor().getPresetsTab();

        const auto folder = places.documentsFolder().getChildFile ("All slots");
        folder.createDirectory();
        auto filesInFolder = [&] { return folder.findChildFiles (juce::File::findFiles, false, "*"); };

        int filesAtClose = -1;
        gui_testing::WhenThen closeHalfway (
            [&] { return SlotProgressWindow::current() != nullptr && filesInFolder().size() >= 20; },
            [&] {
                filesAtClose = filesInFolder().size();
                app.getMainWindow().closeButtonPressed();
            });
        boxes.planFolder (folder);
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        Mouse::click (tab.getBackUpSlotsButton());

        ASSERT_TRUE (waitUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 120000))
            << "the program did not quit; " << filesInFolder().size() << " files written";
        ASSERT_GE (filesAtClose, 20);
        EXPECT_EQ (SlotProgressWindow::current(), nullptr);
        EXPECT_FALSE (app.getSession().isExchangeRunning());

        // The files of the slots before the close and of the slot in flight,
        // each whole and holding its slot; none after, and nothing half-written.
        const auto written = filesInFolder();
        EXPECT_GE (written.size(), filesAtClose);
        EXPECT_LE (written.size(), filesAtClose + 1);
        for (int slot = 0; slot < slotCount; ++slot)
        {
            const auto file = folder.getChildFile (slotFileName (slot));
            if (slot < written.size())
            {
                const auto content = rig.instrument.presetInSlot (slot);
                EXPECT_EQ (decodePresetFile (file), std::vector<uint8_t> (content.begin(), content.end())) << slot;
            }
            else
                EXPECT_FALSE (file.exists()) << slot;
        }
        app.shutdown();
    }

    setSlotProgressPresenter ({});
    setPlaces (nullptr);
    setDialogs (nullptr);
    root.deleteRecursively();
}
