#ifndef _WIN32 // names that are not UTF-8, the kinds of file and another user are Linux's
#include "ChooserTestSupport.h"
#include "FileKinds.h"
#include "OtherUser.h"
#endif
#include "FileSizeLimit.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIParametersTab.h"
#include "app/GUIPresetsTab.h"
#include "app/MainAppWindow.h"
#include "app/QuarzwellApplication.h"
#include "app/Session.h"
#include "app/SlotProgressWindow.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"
#include "device/Timing.h"
#include "ScriptedDialogs.h"
#include "platform/Places.h"
#include "platform/WindowDialogs.h"
#include "presets/PresetFiles.h"
#include "presets/SlotBackup.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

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

std::vector<uint8_t> patternBytes (int seed)
{
    std::vector<uint8_t> bytes (87);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) ((size_t) seed + i * 31);
    return bytes;
}

void writePresetFile (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    Preset preset;
    preset.getBlock().replaceAll (bytes.data(), bytes.size());
    ASSERT_TRUE (saveToFile (preset, file));
}

// One message of the simulator's trace: who sent it and its bytes.
struct TracedMessage
{
    bool toInstrument;
    std::vector<uint8_t> bytes;
};

// The trace file as the simulator writes it ("<ms> in|out F0 00 ..."), read by
// the test's own parser.
std::vector<TracedMessage> readTrace (const juce::File& trace)
{
    std::vector<TracedMessage> messages;
    juce::StringArray lines;
    lines.addLines (trace.loadFileAsString());
    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, " ", {});
        if (fields.size() < 3 || (fields[1] != "in" && fields[1] != "out"))
            continue;
        TracedMessage m { fields[1] == "in", {} };
        for (int i = 2; i < fields.size(); ++i)
            m.bytes.push_back ((uint8_t) fields[i].getHexValue32());
        messages.push_back (std::move (m));
    }
    return messages;
}

// The payload of a packed frame F0 00 22 51 04 b seq n cmd checksum groups... F7:
// group byte i carries bits 7-1 of byte i, the eighth byte of a group bit 0 of each.
std::vector<uint8_t> unpackedPayload (const std::vector<uint8_t>& frame)
{
    const int n = frame[7];
    std::vector<uint8_t> out;
    for (int k = 0; k < n; ++k)
    {
        const size_t group = 10 + (size_t) (k / 7) * 8;
        out.push_back ((uint8_t) ((frame[group + (size_t) (k % 7)] << 1) | ((frame[group + 7] >> (k % 7)) & 1)));
    }
    return out;
}

bool isFrame (const TracedMessage& m, uint8_t command)
{
    return m.bytes.size() >= 10 && m.bytes[0] == 0xf0 && m.bytes[1] == 0x00 && m.bytes[2] == 0x22
           && m.bytes[3] == 0x51 && m.bytes[8] == command;
}


juce::StringArray namesListed (GUIPresetsTab& tab)
{
    juce::StringArray names;
    for (const auto& file : tab.getListedFiles())
        names.add (file.getFileName());
    return names;
}

// The application with the simulated instrument, its places in a temporary
// folder (the presets folder among them), scripted boxes, and the slot runs'
// progress window.
class PresetsTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("presets-tab-test");
        placesInFolder = std::make_unique<FolderPlaces> (root);
        placesInFolder->documentsFolder().createDirectory();
        setDialogs (&boxes);
        setPlaces (placesInFolder.get());
        showSlotProgressWindows();
        savedTiming = linkTiming();
    }

    void TearDown() override
    {
        linkTiming() = savedTiming;
        setSlotProgressPresenter ({});
        setPlaces (nullptr);
        setDialogs (nullptr);
        root.deleteRecursively();
    }

    static SimulatorOptions optionsFrom (const juce::String& text)
    {
        SimulatorOptions options;
        juce::String error;
        EXPECT_TRUE (SimulatorOptions::parse (text, options, error)) << error;
        return options;
    }

    static GUIPresetsTab& presetsTab (quarzwellEditorApplication& app)
    {
        return app.getMainWindow().getEditor().getPresetsTab();
    }

    // A real click on the tab's button in the tab bar.
    static GUIPresetsTab& openPresetsTab (quarzwellEditorApplication& app)
    {
        auto& tabs = app.getMainWindow().getEditor().getTabs();
        Mouse::click (*tabs.getTabbedButtonBar().getTabButton (2));
        EXPECT_EQ (tabs.getCurrentTabName(), "Presets");
        return presetsTab (app);
    }

    static void clickRow (GUIPresetsTab& tab, int row)
    {
        auto& list = tab.getList();
        Mouse::clickAt (list, list.getRowPosition (row, true).getCentre());
    }

    // A click, then the pointer off the window, and the instrument just heard
    // from, so that the gate lets a transfer through however long the test took.
    static void clickButton (quarzwellEditorApplication& app, juce::Button& button)
    {
        app.getSession().getLink().noteSignOfLife (juce::Time::getMillisecondCounter());
        Mouse::click (button);
        Mouse::leave (app.getMainWindow());
    }

    void screenshot (juce::Component& c, const juce::String& name)
    {
        gui_testing::pump (60);
        gui_testing::saveImage (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f),
                                gui_testing::outputFolder().getChildFile (name + ".png"));
    }

    juce::File documents() const { return placesInFolder->documentsFolder(); }

    juce::File root;
    std::unique_ptr<FolderPlaces> placesInFolder;
    ScriptedDialogs boxes;
    LinkTiming savedTiming;
};
} // namespace

TEST_F (PresetsTabTest, EachFileButtonSendsItsActionAndTheListFollows)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);
    gui_testing::MessageLog sent;
    tab.addActionListener (&sent);
    EXPECT_TRUE (tab.getListedFiles().isEmpty());
    EXPECT_TRUE (tab.getFolderLabel().getText().contains ("does not exist")) << tab.getFolderLabel().getText();

    const auto folder = presetsFolder();
    const auto bass = documents().getChildFile ("Bass.preset");
    const auto lead = documents().getChildFile ("Lead.preset");
    writePresetFile (bass, patternBytes (1));
    writePresetFile (lead, patternBytes (2));

    // Import: the chooser's files are copied into the presets folder and listed.
    boxes.planFiles ({ bass, lead });
    clickButton (app, tab.getImportButton());
    ASSERT_TRUE (waitUntil ([&] { return tab.getListedFiles().size() == 2; }));
    EXPECT_EQ (namesListed (tab), juce::StringArray ({ "Bass.preset", "Lead.preset" }));
    EXPECT_EQ (decodePresetFile (folder.getChildFile ("Bass.preset")), patternBytes (1));
    EXPECT_TRUE (tab.getFolderLabel().getText().startsWith ("2 presets in " + folder.getFullPathName()));

    // Copy and Rename work on the row clicked.
    clickRow (tab, 0);
    ASSERT_EQ (tab.getSelectedFiles(), juce::Array<juce::File> ({ folder.getChildFile ("Bass.preset") }));
    boxes.planName ("Bass copy");
    clickButton (app, tab.getCopyButton());
    ASSERT_TRUE (waitUntil ([&] { return tab.getListedFiles().size() == 3; }));
    EXPECT_EQ (decodePresetFile (folder.getChildFile ("Bass copy.preset")), patternBytes (1));

    clickRow (tab, 2); // Lead
    boxes.planName ("Lead 2");
    clickButton (app, tab.getRenameButton());
    ASSERT_TRUE (waitUntil ([&] { return namesListed (tab).contains ("Lead 2.preset"); }));
    EXPECT_FALSE (folder.getChildFile ("Lead.preset").exists());
    EXPECT_EQ (namesListed (tab), juce::StringArray ({ "Bass.preset", "Bass copy.preset", "Lead 2.preset" }));
    screenshot (app.getMainWindow(), "presets-tab");

    // Export and Delete take several files.
    const auto exportFolder = root.getChildFile ("usb stick");
    exportFolder.createDirectory();
    tab.selectFiles ({ folder.getChildFile ("Bass.preset"), folder.getChildFile ("Lead 2.preset") });
    boxes.planFolder (exportFolder);
    clickButton (app, tab.getExportButton());
    ASSERT_TRUE (waitUntil ([&] { return exportFolder.getChildFile ("Lead 2.preset").existsAsFile(); }));
    EXPECT_EQ (decodePresetFile (exportFolder.getChildFile ("Bass.preset")), patternBytes (1));
    EXPECT_EQ (decodePresetFile (exportFolder.getChildFile ("Lead 2.preset")), patternBytes (2));

    boxes.planOkCancel (true);
    clickButton (app, tab.getDeleteButton());
    ASSERT_TRUE (waitUntil ([&] { return tab.getListedFiles().size() == 1; }));
    EXPECT_EQ (namesListed (tab), juce::StringArray ({ "Bass copy.preset" }));
#if ! JUCE_WINDOWS // Windows' Recycle Bin is the system's own, not the folder of these places
    const auto trash = placesInFolder->trashFolder();
    EXPECT_EQ (decodePresetFile (trash.getChildFile ("files/Bass.preset")), patternBytes (1));
    EXPECT_TRUE (trash.getChildFile ("info/Lead 2.preset.trashinfo").existsAsFile());
#endif

    gui_testing::pump (60);
    const juce::StringArray expected { juce::String ("IMPO "), "COPY " + folder.getChildFile ("Bass.preset").getFullPathName(),
                                    "RENA " + folder.getChildFile ("Lead.preset").getFullPathName(),
                                    "EXPO " + folder.getChildFile ("Bass.preset").getFullPathName() + ","
                                        + folder.getChildFile ("Lead 2.preset").getFullPathName(),
                                    "DELE " + folder.getChildFile ("Bass.preset").getFullPathName() + ","
                                        + folder.getChildFile ("Lead 2.preset").getFullPathName() };
    EXPECT_EQ (sent.messages, expected);
    EXPECT_EQ (boxes.countTitled ("Delete presets :"), 1);

#if ! JUCE_WINDOWS // Windows' names are UTF-16: the strict text tests cover an unpaired surrogate
    // A file whose name is not text (an overlong form, on which JUCE's own
    // folder iterator overran the heap) is left out, and the label says so.
    const auto notText = folder.getFullPathName().toStdString() + "/\xe0\x8f\x91\xe0\x8f\x91.preset";
    std::FILE* handle = std::fopen (notText.c_str(), "w");
    ASSERT_NE (handle, nullptr);
    std::fclose (handle);
    tab.refresh();
    EXPECT_EQ (namesListed (tab), juce::StringArray ({ "Bass copy.preset" }));
    EXPECT_TRUE (tab.getFolderLabel().getText().startsWith ("Not shown: 1 name that is not UTF-8 text. 1 preset in "))
        << tab.getFolderLabel().getText();
    screenshot (app.getMainWindow(), "presets-tab-name-not-text");
    std::remove (notText.c_str());
#endif
    app.shutdown();
}

#if ! JUCE_WINDOWS // names that are not UTF-8 exist on Linux only
// Every chooser of the tab, opened with a real click on its button, on a
// documents folder holding names that are not UTF-8 text (JUCE's own folder
// reader overran the heap on them): each lists the folder, such names shown
// with U+FFFD or left out, and is cancelled; the program goes on, and nothing
// was imported, exported or sent.
TEST_F (PresetsTabTest, EveryChooserOpensOnAFolderOfNamesThatAreNotText)
{
    SimulatedRig rig;
    WindowDialogs windowDialogs;
    setDialogs (&windowDialogs);
    writePresetFile (documents().getChildFile ("Good.preset"), patternBytes (1));
    struct RemovedAtEnd
    {
        juce::File folder;
        ~RemovedAtEnd() { chooser_testing::removeAll (folder); }
    } removedAtEnd { documents() };
    const auto notText = documents().getFullPathName().toStdString() + "/" + chooser_testing::notTextBytes();
    for (const char* extension : { ".preset", ".txt" })
        if (std::FILE* file = std::fopen ((notText + extension).c_str(), "w"))
            std::fclose (file);
    ASSERT_EQ (mkdir (notText.c_str(), 0700), 0);

    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);
    writePresetFile (presetsFolder().getChildFile ("Pad.preset"), patternBytes (3));
    tab.refresh();
    clickRow (tab, 0); // a preset for Export

    chooser_testing::Driver driver ([] (juce::FileBrowserComponent&, juce::Component& window, juce::FileListComponent&) {
        if (auto* cancel = chooser_testing::buttonTitled (window, "Cancel"))
            Mouse::click (*cancel);
    });
    const std::pair<juce::TextButton*, const char*> buttons[] {
        { &tab.getImportButton(), "Import presets :" },         { &tab.getExportButton(), "Export presets :" },
        { &tab.getBackUpSlotsButton(), "Back up all slots :" },  { &tab.getSendFolderButton(), "Send folder to slots :" },
        { &tab.getBackUpSettingsButton(), "Back up settings :" }, { &tab.getRestoreSettingsButton(), "Restore settings :" },
    };
    for (const auto& [button, title] : buttons)
    {
        SCOPED_TRACE (title);
        const auto before = driver.choosers.size();
        clickButton (app, *button);
        ASSERT_TRUE (waitUntil ([&] {
            return driver.choosers.size() > before && juce::Component::getCurrentlyModalComponent() == nullptr;
        }));
        const auto& seen = driver.choosers.back();
        EXPECT_EQ (seen.title, title);
        EXPECT_EQ (seen.root.getFullPathName(), documents().getFullPathName());
        for (const auto& name : seen.names)
        {
            const auto bytes = name.toStdString();
            EXPECT_TRUE (isStrictUtf8 (bytes.data(), bytes.size())) << name;
        }
        const bool listsFiles = seen.names.contains ("Good.preset") || juce::String (title).contains ("settings");
        EXPECT_EQ (seen.names.joinIntoString ("/").containsChar (replacementCharacter), listsFiles)
            << seen.names.joinIntoString (", ");
    }

    EXPECT_TRUE (app.getMainWindow().isShowing());
    EXPECT_TRUE (app.getSession().isConnected());
    EXPECT_EQ (namesListed (tab), juce::StringArray ({ "Pad.preset" }));
    EXPECT_TRUE (driver.boxes.isEmpty()) << driver.boxes.joinIntoString ("\n");
    app.shutdown();
    setDialogs (&boxes);
}
#endif

// Export and Delete hand the dispatcher a list split at commas: a preset
// whose name holds one is refused with a word, and no name goes out in pieces.
TEST_F (PresetsTabTest, APresetWithACommaInItsNameIsNeitherExportedNorDeletedInPieces)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    auto& tab = openPresetsTab (app);
    gui_testing::MessageLog sent;
    tab.addActionListener (&sent);
    const auto warm = presetsFolder().getChildFile ("Lead, warm.preset");
    writePresetFile (warm, patternBytes (4));
    writePresetFile (presetsFolder().getChildFile ("Lead.preset"), patternBytes (5));
    tab.refresh();

    for (auto* button : { &tab.getExportButton(), &tab.getDeleteButton() })
    {
        tab.selectFiles ({ warm });
        const auto boxesBefore = boxes.shown().size();
        clickButton (app, *button);
        ASSERT_EQ (boxes.shown().size(), boxesBefore + 1);
        EXPECT_EQ (boxes.shown().back().title, button == &tab.getExportButton() ? "Export presets :" : "Delete presets :");
        EXPECT_TRUE (boxes.shown().back().message.startsWith ("\"Lead, warm\" can't be ")) << boxes.shown().back().message;
    }
    gui_testing::pump (60);
    EXPECT_TRUE (sent.messages.isEmpty()) << sent.messages.joinIntoString ("\n");
    EXPECT_EQ (decodePresetFile (warm), patternBytes (4));
    EXPECT_EQ (decodePresetFile (presetsFolder().getChildFile ("Lead.preset")), patternBytes (5));
    app.shutdown();
}

TEST_F (PresetsTabTest, WithoutTheInstrumentOnlyTheFileButtonsWork)
{
    SimulatedRig rig (optionsFrom ("no-identity"));
    boxes.planOkCancel (false); // no retry
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_FALSE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);
    writePresetFile (presetsFolder().getChildFile ("Pad.preset"), patternBytes (3));
    tab.refresh();
    clickRow (tab, 0);

    for (auto* button : { &tab.getFetchButton(), &tab.getSendButton(), &tab.getBackUpSlotsButton(),
                          &tab.getSendFolderButton(), &tab.getBackUpSettingsButton(), &tab.getRestoreSettingsButton() })
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();
    for (auto* button : { &tab.getImportButton(), &tab.getExportButton(), &tab.getDeleteButton(), &tab.getCopyButton(),
                          &tab.getRenameButton() })
        EXPECT_TRUE (button->isEnabled()) << button->getButtonText();
    EXPECT_FALSE (tab.getSlotChooser().isEnabled());
    screenshot (app.getMainWindow(), "presets-tab-not-connected");
}

TEST_F (PresetsTabTest, FetchAndSendForASlotAbove99AreByteExactOnTheInstrumentsTrace)
{
    const auto trace = root.getChildFile ("trace.log");
    SimulatedRig rig (optionsFrom ("trace=" + trace.getFullPathName()));
    PresetSlots::Preset stored;
    const auto storedBytes = patternBytes (40);
    std::copy (storedBytes.begin(), storedBytes.end(), stored.begin());
    rig.instrument.storePresetInSlot (120, stored);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);

    // Fetch from slot 120, with no name typed: the file is named after the slot.
    tab.getSlotChooser().setValue (120.0);
    EXPECT_TRUE (waitUntil ([&] { return tab.getNameEditor().getTextToShowWhenEmpty() == "Slot 120"; }));
    auto before = readTrace (trace).size();
    clickButton (app, tab.getFetchButton());
    const auto fetched = presetsFolder().getChildFile ("Slot 120.preset");
    ASSERT_TRUE (waitUntil ([&] { return namesListed (tab).contains ("Slot 120.preset"); }));
    EXPECT_EQ (decodePresetFile (fetched), storedBytes);

    auto messages = readTrace (trace);
    std::vector<TracedMessage> fetch; // the SysEx frames, without the Active Sensing between them
    std::copy_if (messages.begin() + (long) before, messages.end(), std::back_inserter (fetch),
                  [] (const TracedMessage& m) { return m.bytes.size() >= 10 && m.bytes[0] == 0xf0; });
    ASSERT_GE (fetch.size(), 2u);
    EXPECT_TRUE (fetch[0].toInstrument && isFrame (fetch[0], 0x1a));
    EXPECT_EQ (fetch[0].bytes[9], 120) << "the slot byte";
    EXPECT_TRUE (fetch[1].toInstrument && isFrame (fetch[1], 0x19));
    std::vector<uint8_t> dumped;
    for (const auto& m : fetch)
        if (! m.toInstrument && (isFrame (m, 0x16) || isFrame (m, 0x17)))
            for (auto b : unpackedPayload (m.bytes))
                dumped.push_back (b);
    EXPECT_EQ (dumped, storedBytes) << "what the instrument sent is what the file holds";

    // Send a file of the list to slot 121, after the question.
    const auto lead = presetsFolder().getChildFile ("Lead.preset");
    writePresetFile (lead, patternBytes (41));
    tab.refresh();
    clickRow (tab, namesListed (tab).indexOf ("Lead.preset"));
    tab.getSlotChooser().setValue (121.0);
    boxes.planOkCancel (true);
    before = readTrace (trace).size();
    clickButton (app, tab.getSendButton());
    ASSERT_TRUE (waitUntil ([&] {
        const auto content = rig.instrument.presetInSlot (121);
        return std::vector<uint8_t> (content.begin(), content.end()) == patternBytes (41);
    }));
    // The question, then, once the slot is read back, the word that it is done.
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Send to slot :") == 2; }));
    const auto shown = boxes.shown();
    EXPECT_EQ (shown[shown.size() - 2].message, "Replace the preset in slot 121 with Lead?");
    EXPECT_EQ (shown.back().icon, DialogIcon::information);
    EXPECT_EQ (shown.back().message, "The preset \"Lead\" is stored in slot 121: read back, the slot holds it.");

    ASSERT_TRUE (waitUntil ([&] {
        messages = readTrace (trace);
        return std::any_of (messages.begin() + (long) before, messages.end(),
                            [] (const TracedMessage& m) { return m.toInstrument && isFrame (m, 0x1b); });
    }));
    std::vector<uint8_t> uploaded, commands;
    int storeSlot = -1;
    for (auto m = messages.begin() + (long) before; m != messages.end(); ++m)
    {
        if (! m->toInstrument || m->bytes.size() < 10 || m->bytes[0] != 0xf0)
            continue;
        commands.push_back (m->bytes[8]);
        if (isFrame (*m, 0x16) || isFrame (*m, 0x17))
            for (auto b : unpackedPayload (m->bytes))
                uploaded.push_back (b);
        if (isFrame (*m, 0x1b))
            storeSlot = m->bytes[9];
    }
    // the upload, the store, then the dump of the slot that checks it, each
    // of its five messages acknowledged
    EXPECT_EQ (commands, std::vector<uint8_t> ({ 0x15, 0x16, 0x16, 0x16, 0x16, 0x16, 0x17, 0x1b, 0x1a, 0x19, 0x18, 0x18,
                                                 0x18, 0x18, 0x18 }));
    EXPECT_EQ (uploaded, patternBytes (41));
    EXPECT_EQ (storeSlot, 121);
    app.shutdown();
}

TEST_F (PresetsTabTest, BackingUpAllSlotsCancelledHalfwayKeepsWholeFilesThenAFailingSlotIsNamed)
{
    SimulatedRig rig (optionsFrom ("preset-broken-slot=100"));
    linkTiming().presetSilenceLimit = 300;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);
    const auto folder = documents().getChildFile ("All slots");
    folder.createDirectory();
    auto slotFiles = [&] { return folder.findChildFiles (juce::File::findFiles, false, "*").size(); };

    // Cancel, clicked in the progress window once some slots are in.
    bool shot = false;
    gui_testing::WhenThen cancelHalfway ([&] { return SlotProgressWindow::current() != nullptr && slotFiles() >= 40; },
                            [&] {
                                auto& window = SlotProgressWindow::current()->getWindow();
                                screenshot (window, "presets-backup-progress");
                                shot = true;
                                for (auto* child : window.getChildren())
                                    if (auto* button = dynamic_cast<juce::TextButton*> (child))
                                        if (button->getButtonText() == "Cancel")
                                            Mouse::click (*button);
                            });
    boxes.planFolder (folder);
    clickButton (app, tab.getBackUpSlotsButton());
    // the folder chooser, then the report
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Back up all slots :") == 2; }, 60000));
    EXPECT_TRUE (shot);
    EXPECT_EQ (SlotProgressWindow::current(), nullptr) << "the progress window is gone";

    const auto cancelled = boxes.shown().back();
    EXPECT_TRUE (cancelled.message.contains ("Cancelled")) << cancelled.message;
    const int kept = slotFiles();
    EXPECT_GE (kept, 40);
    EXPECT_LT (kept, 100);
    for (int slot = 0; slot < 128; ++slot)
    {
        const auto file = folder.getChildFile (slotFileName (slot));
        if (slot < kept)
        {
            const auto content = rig.instrument.presetInSlot (slot);
            EXPECT_EQ (decodePresetFile (file), std::vector<uint8_t> (content.begin(), content.end())) << slot;
        }
        else
            EXPECT_FALSE (file.exists()) << slot;
    }

    // Again, to the end: one question about the files there, and slot 100 named.
    boxes.planFolder (folder);
    boxes.planOkCancel (true);
    clickButton (app, tab.getBackUpSlotsButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Back up all slots :") == 5; }, 120000));
    const auto shown = boxes.shown();
    EXPECT_TRUE (shown[shown.size() - 2].message.contains ("already holds " + juce::String (kept) + " preset files"))
        << shown[shown.size() - 2].message;
    const auto report = shown.back();
    EXPECT_EQ (report.icon, DialogIcon::warning);
    EXPECT_TRUE (report.message.contains ("127 slots of 128 backed up")) << report.message;
    EXPECT_TRUE (report.message.contains ("Slot 100 could not be fetched")) << report.message;
    EXPECT_EQ (slotFiles(), 127);
    EXPECT_FALSE (folder.getChildFile ("Slot 100.preset").exists());
    app.shutdown();
}

#if ! JUCE_WINDOWS // a full disk is played with a file size limit, which Windows does not have
// A full disk while the files are written (the kernel's file size limit,
// which stops root too, unlike a read-only folder): a fetch and a backup of
// all slots each say so, and leave no file, whole or half.
TEST_F (PresetsTabTest, AFileThatCannotBeWrittenIsShownWhenFetchingAndWhenBackingUpAllSlots)
{
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);
    ASSERT_TRUE (presetsFolder().createDirectory());

    tab.getSlotChooser().setValue (5.0);
    ASSERT_TRUE (waitUntil ([&] { return tab.getNameEditor().getTextToShowWhenEmpty() == "Slot 005"; }));
    const auto fetched = presetsFolder().getChildFile ("Slot 005.preset");
    {
        const FileSizeLimit diskFull (0);
        clickButton (app, tab.getFetchButton());
        ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Storing error") == 1; }));
    }
    const auto box = boxes.shown().back();
    EXPECT_EQ (box.icon, DialogIcon::warning);
    EXPECT_EQ (box.message, "The preset of slot 5 arrived whole, but the file \"" + fetched.getFullPathName()
                                + "\" could not be written (is the folder read-only, or the disk full?). Nothing was saved.");
    EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "neither the file nor a temporary one";

    const auto folder = documents().getChildFile ("All slots");
    ASSERT_TRUE (folder.createDirectory());
    boxes.planFolder (folder);
    {
        const FileSizeLimit diskFull (0);
        clickButton (app, tab.getBackUpSlotsButton());
        // the folder chooser, then the report
        ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Back up all slots :") == 2; }, 60000));
    }
    const auto report = boxes.shown().back();
    EXPECT_EQ (report.icon, DialogIcon::warning);
    EXPECT_EQ (report.message, "0 slots of 128 backed up in " + folder.getFullPathName()
                                   + ". The preset of slot 0 could not be saved: Unable to write the file \""
                                   + folder.getChildFile ("Slot 000.preset").getFullPathName()
                                   + "\". Is the folder read-only, or the disk full? 128 slots were not backed up.");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    app.shutdown();
}

#endif

TEST_F (PresetsTabTest, SettingsBackedUpThenRestoredOntoAnInstrumentThatChanged)
{
    SimulatedRig rig;
    // receive, transmit, gate, priority, legato, LFO, velocity, aftertouch, arp (the instrument's order)
    const uint8_t original[9] = { 4, 9, 2, 2, 1, 1, 2, 1, 1 };
    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, original[i]);
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);

    const auto file = documents().getChildFile ("Live set.txt");
    boxes.planFileToSave (file);
    clickButton (app, tab.getBackUpSettingsButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Back up settings :") == 2; })); // chooser, report
    EXPECT_EQ (boxes.shown().back().message, "The nine settings are saved in " + file.getFullPathName() + ".");
    // The tool's format, one line a setting.
    const auto text = file.loadFileAsString();
    for (auto* line : { "receive-channel=5 (channel 5)", "transmit-channel=10 (channel 10)", "audio-gate-threshold=2 (Low)",
                        "note-priority=2 (High)", "legato-mode=1 (On)", "lfo-key-retrigger=1 (On)",
                        "velocity-response=2 (Curve 3)", "aftertouch-response=1 (Curve 2)", "arpeggiator-hold=1 (On)" })
        EXPECT_TRUE (text.contains (juce::String (line) + "\n")) << line << " in\n" << text;

    for (int i = 0; i < 9; ++i)
        rig.instrument.storeSetting (i, 0);
    boxes.planFiles ({ file });
    boxes.planOkCancel (true);
    clickButton (app, tab.getRestoreSettingsButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Restore settings :") == 3; })); // chooser, question, report
    EXPECT_EQ (boxes.shown().back().icon, DialogIcon::information) << boxes.shown().back().message;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (rig.instrument.storedSetting (i), original[i]) << i;
    auto& parameters = app.getMainWindow().getEditor().getParametersTab();
    EXPECT_EQ (parameters.getMidiChooser().getMidiInValue(), 4u) << "the controls show what was read back";
    EXPECT_EQ (parameters.getKeyboard().getMKeyValue(), 2);

    // A file that is no backup is refused before anything is sent.
    const auto notes = documents().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("receive-channel=4\nthat is all\n"));
    const auto received = rig.instrument.receivedMessages().size();
    boxes.planFiles ({ notes });
    clickButton (app, tab.getRestoreSettingsButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Restore settings :") == 5; }));
    EXPECT_TRUE (boxes.shown().back().message.startsWith (notes.getFullPathName() + " is not a settings backup: line 2"))
        << boxes.shown().back().message;
    EXPECT_EQ (rig.instrument.receivedMessages().size(), received);
    app.shutdown();
}

#if ! JUCE_WINDOWS // the kinds of file (FIFOs, devices, links, permission bits) are Linux's
// The window's two file inputs, Import and Restore settings, against every
// kind of thing a chooser can hand over: a good file is taken; anything else
// is named in a box with why, and nothing is copied, changed or sent. A name
// that is not UTF-8 text is no row here: a juce::File can't hold one, and the
// choosers leave such names out before they reach the program.
TEST_F (PresetsTabTest, ImportAndRestoreSettingsTakeOnlyAGoodFileOfItsKind)
{
    using file_kinds::Kind;
    SimulatedRig rig;
    quarzwellEditorApplication app;
    app.initialise ({});
    ASSERT_TRUE (app.getSession().isConnected());
    auto& tab = openPresetsTab (app);

    const auto presetFile = documents().getChildFile ("good.preset");
    writePresetFile (presetFile, patternBytes (7));
    const auto backupFile = documents().getChildFile ("good.txt");
    boxes.planFileToSave (backupFile);
    clickButton (app, tab.getBackUpSettingsButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Back up settings :") == 2; }));
    juce::MemoryBlock goodPreset, goodBackup;
    ASSERT_TRUE (presetFile.loadFileAsData (goodPreset) && backupFile.loadFileAsData (goodBackup));

    // What Import may change: the presets folder, name by name with its bytes.
    auto presetsFolderNow = [] {
        juce::StringArray listing;
        for (const auto& f : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            listing.add (f.getFileName() + " " + juce::String (f.getSize()));
        listing.sort (false);
        return listing;
    };

    struct Input
    {
        const char* title;
        juce::Button& button;
        const juce::MemoryBlock& good;
        const char* fileName;
        const char* fileKind;
        size_t maxBytes;
        const char* emptyRefusal; // after the path
        const char* refusedEnd;   // after the sentence, in the box
    };
    const Input inputs[] = {
        { "Import presets :", tab.getImportButton(), goodPreset, "given.preset", "preset file", 114,
          " is not a preset file.", "\nIt was not imported." },
        { "Restore settings :", tab.getRestoreSettingsButton(), goodBackup, "given.txt", "settings backup", 64 * 1024,
          " is not a settings backup: it does not hold receive-channel.", "" },
    };
    int row = 0;
    for (const auto& input : inputs)
        for (const auto kind : file_kinds::all)
        {
            if (kind == Kind::notUtf8Name)
                continue;
            SCOPED_TRACE (juce::String (input.title) + " " + file_kinds::nameOf (kind));
            const bool import = juce::String (input.title) == "Import presets :";
            const auto cell = documents().getChildFile ("cell " + juce::String (++row));
            ASSERT_TRUE (cell.createDirectory().wasOk());
            const auto path = file_kinds::pathFor (kind, cell, input.fileName);
            ASSERT_TRUE (file_kinds::make (kind, path, input.good)) << std::strerror (errno);
            const juce::File given (path);

            const auto presetsBefore = presetsFolderNow();
            const auto received = rig.instrument.receivedMessages().size();
            const int boxesBefore = boxes.countTitled (input.title);
            boxes.planFiles ({ given });
            if (! import)
                boxes.planOkCancel (true);
            {
                // Root reads whatever the permission bits say: the program's
                // file reads are checked as nobody's for that row.
                std::optional<other_user::ScopedFileAccess> asNobody;
                if (kind == Kind::unreadable && geteuid() == 0)
                    asNobody.emplace();
                clickButton (app, input.button);
                if (kind == Kind::good && import)
                    ASSERT_TRUE (waitUntil ([&] { return presetsFolder().getChildFile (input.fileName).existsAsFile(); }));
                else // the chooser and the refusal; a good backup: the chooser, the question and the report
                    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled (input.title) == boxesBefore + (kind == Kind::good ? 3 : 2); }));
            }

            const auto box = boxes.shown().back();
            if (kind == Kind::good)
            {
                if (import)
                {
                    EXPECT_EQ (boxes.countTitled (input.title), boxesBefore + 1) << "the chooser, and no box";
                    EXPECT_EQ (decodePresetFile (presetsFolder().getChildFile (input.fileName)), patternBytes (7));
                }
                else
                    EXPECT_EQ (box.icon, DialogIcon::information) << box.message;
                continue;
            }
            const auto sentence = kind == Kind::empty
                                      ? given.getFullPathName() + input.emptyRefusal
                                      : file_kinds::refusal (kind, given.getFullPathName(), input.fileKind, input.maxBytes);
            EXPECT_EQ (box.icon, DialogIcon::warning);
            EXPECT_EQ (box.message, sentence + input.refusedEnd);
            EXPECT_EQ (presetsFolderNow(), presetsBefore) << "nothing copied, nothing half-copied";
            EXPECT_EQ (rig.instrument.receivedMessages().size(), received) << "nothing sent";
        }

    // Several chosen at once: the good one is copied, one box names each of
    // the others and why. A 13-byte text named like a preset file is none.
    const auto junk = documents().getChildFile ("junk.preset");
    ASSERT_TRUE (junk.replaceWithText ("hello, world\n"));
    const auto zero = documents().getChildFile ("zero.preset");
    ASSERT_TRUE (file_kinds::make (Kind::device, zero.getFullPathName().toStdString(), {}));
    const auto another = documents().getChildFile ("another.preset");
    writePresetFile (another, patternBytes (8));
    const int importsBefore = boxes.countTitled ("Import presets :");
    boxes.planFiles ({ junk, another, zero });
    clickButton (app, tab.getImportButton());
    ASSERT_TRUE (waitUntil ([&] { return boxes.countTitled ("Import presets :") == importsBefore + 2; }));
    EXPECT_EQ (boxes.shown().back().message, "2 files were not imported:\n" + junk.getFullPathName()
                                                 + " is not a preset file.\n" + zero.getFullPathName()
                                                 + " is a character device, not a preset file.");
    EXPECT_EQ (decodePresetFile (presetsFolder().getChildFile ("another.preset")), patternBytes (8));
    EXPECT_FALSE (presetsFolder().getChildFile ("junk.preset").exists());
    EXPECT_FALSE (presetsFolder().getChildFile ("zero.preset").exists());
    app.shutdown();
}
#endif
