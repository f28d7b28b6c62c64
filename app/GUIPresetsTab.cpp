/*
 * Builds the Presets tab and runs it. The tab lists the preset files of the presets folder in
 * natural order, and a slot chooser with a name field moves presets to and from the instrument.
 * refresh rereads the folder and restores the selection by file. updateButtons runs after every
 * change of listing, selection or connection, so each button's enabled state follows the rules it
 * sets. A click gathers the selected paths, asks what the choice needs (a folder, a file, whether
 * to overwrite, whether a name holds a comma) and ends in send, which formats the Action into the
 * message the application listens for.
 */
#include "app/GUIPresetsTab.h"

#include "app/Actions.h"
#include "app/PanelLook.h"
#include "device/SettingsText.h"
#include "platform/Dialogs.h"
#include "platform/StrictText.h"
#include "presets/PresetFiles.h"
#include "presets/SlotBackup.h"
#include "resources/Artwork.h"

namespace
{
// Each button is shown in the tab and reports its clicks to buttonClicked, which tells the buttons
// apart by pointer.
std::unique_ptr<juce::TextButton> makeButton (juce::Component& parent, juce::Button::Listener& listener,
                                              const juce::String& text)
{
    auto button = std::make_unique<juce::TextButton> (text);
    parent.addAndMakeVisible (button.get());
    button->addListener (&listener);
    return button;
}
} // namespace

GUIPresetsTab::GUIPresetsTab()
{
    // This is the one static panel look, shared with the rest of the program; the destructor sets
    // it back to none.
    setLookAndFeel (&panel_look::get());

    // The tab is the list's model: getNumRows and paintListBoxItem below supply its rows.
    list = std::make_unique<juce::ListBox> ("Presets", static_cast<juce::ListBoxModel*> (this));
    addAndMakeVisible (list.get());
    // Several files may be selected at once; export and delete act on all of them, while copy,
    // rename and send act on exactly one.
    list->setMultipleSelectionEnabled (true);
    list->setRowHeight (22);
    list->setOutlineThickness (1);

    folderLabel = std::make_unique<juce::Label> ("folder", juce::String());
    addAndMakeVisible (folderLabel.get());
    folderLabel->setFont (juce::Font (11.5f));
    folderLabel->setColour (juce::Label::textColourId, panel_look::inkDim);
    folderLabel->setMinimumHorizontalScale (0.6f);

    importButton = makeButton (*this, *this, "Import...");
    exportButton = makeButton (*this, *this, "Export...");
    deleteButton = makeButton (*this, *this, "Delete");
    copyButton = makeButton (*this, *this, "Copy...");
    renameButton = makeButton (*this, *this, "Rename...");

    slotChooser = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    addAndMakeVisible (slotChooser.get());
    // Slots are numbered from 0 to slotCount - 1 in whole steps; chosenSlot clamps to the same
    // range.
    slotChooser->setRange (0.0, slotCount - 1, 1.0);
    slotChooser->setValue (0.0, juce::dontSendNotification);
    slotChooser->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 26);

    // An empty name fetches into the slot's own file name, shown greyed.
    nameEditor = std::make_unique<juce::TextEditor> ("name");
    addAndMakeVisible (nameEditor.get());
    nameEditor->setFont (juce::Font (14.0f));
    // The placeholder is the chosen slot's file name with the preset extension dropped. It is
    // rerun on every slot change, and called once now so the first slot's name shows from the
    // start.
    auto showSlotName = [this] {
        nameEditor->setTextToShowWhenEmpty (slotFileName (chosenSlot()).dropLastCharacters (
                                                juce::String (presetExtension).length()),
                                            panel_look::inkDim);
        nameEditor->repaint();
    };
    slotChooser->onValueChange = showSlotName;
    showSlotName();

    fetchButton = makeButton (*this, *this, "Fetch from slot");
    sendButton = makeButton (*this, *this, "Send to slot");
    backUpSlotsButton = makeButton (*this, *this, "Back up all slots...");
    sendFolderButton = makeButton (*this, *this, "Send folder to slots...");
    backUpSettingsButton = makeButton (*this, *this, "Back up settings...");
    restoreSettingsButton = makeButton (*this, *this, "Restore settings...");

    backgroundImage = artwork::presetsPanel();
    setSize (795, 420);
    refresh();
}

GUIPresetsTab::~GUIPresetsTab()
{
    setLookAndFeel (nullptr);
    // Destroys the list first, while the tab that serves as its model is still whole.
    list = nullptr;
}

void GUIPresetsTab::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.drawImageAt (backgroundImage, 0, 0);
}

void GUIPresetsTab::resized()
{
    // Within the sections that the panel picture draws.
    list->setBounds (40, 80, 398, 208);
    folderLabel->setBounds (38, 290, 402, 20);
    importButton->setBounds (40, 318, 74, 26);
    exportButton->setBounds (120, 318, 74, 26);
    deleteButton->setBounds (200, 318, 74, 26);
    copyButton->setBounds (280, 318, 74, 26);
    renameButton->setBounds (360, 318, 78, 26);

    slotChooser->setBounds (560, 80, 130, 26);
    nameEditor->setBounds (560, 114, 197, 26);
    fetchButton->setBounds (490, 152, 130, 28);
    sendButton->setBounds (627, 152, 130, 28);
    backUpSlotsButton->setBounds (490, 212, 130, 28);
    sendFolderButton->setBounds (627, 212, 130, 28);

    backUpSettingsButton->setBounds (490, 290, 130, 28);
    restoreSettingsButton->setBounds (627, 290, 130, 28);
}

void GUIPresetsTab::setActionListener (juce::ActionListener* listener)
{
    addActionListener (listener);
}

void GUIPresetsTab::refresh()
{
    // The selection is taken before files is replaced, because rows index the old listing;
    // selectFiles then finds each kept file's new row.
    const auto selected = getSelectedFiles();
    const auto folder = presetsFolder();
    // The extension is case-sensitive, as everywhere with preset files.
    const auto listing = listFiles (folder, presetExtension);
    files = listing.files;
    // Natural order compares runs of digits as numbers, so a name ending in 2 comes before one
    // ending in 10.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0;
    });

    list->updateContent();
    selectFiles (selected);
    list->repaint();

    // Singular only for exactly one: 0 gives "0 presets" and 3 gives "3 presets".
    const auto count = files.size() == 1 ? juce::String ("1 preset") : juce::String (files.size()) + " presets";
    // A missing folder is reported instead of a count; refresh never creates it, and fetchFromSlot
    // does.
    auto text = folder.isDirectory() ? count + " in " + folder.getFullPathName()
                                     : "No presets yet: " + folder.getFullPathName() + " does not exist.";
    // First, so that a long folder name cut short at the end leaves it readable.
    if (listing.namesNotText > 0)
        text = "Not shown: " + juce::String (listing.namesNotText)
               + (listing.namesNotText == 1 ? " name that is not UTF-8 text. " : " names that are not UTF-8 text. ")
               + text;
    folderLabel->setText (text, juce::dontSendNotification);
    updateButtons();
}

void GUIPresetsTab::setConnected (bool isConnected)
{
    connected = isConnected;
    updateButtons();
}

juce::Array<juce::File> GUIPresetsTab::getSelectedFiles() const
{
    juce::Array<juce::File> selected;
    // Walks every listed row, so the result comes in shown order, whatever order the rows were
    // picked in.
    for (int row = 0; row < files.size(); ++row)
        if (list->isRowSelected (row))
            selected.add (files[row]);
    return selected;
}

void GUIPresetsTab::selectFiles (const juce::Array<juce::File>& toSelect)
{
    juce::SparseSet<int> rows;
    for (const auto& file : toSelect)
        if (const int row = files.indexOf (file); row >= 0)
            rows.addRange ({ row, row + 1 });
    // Without notification selectedRowsChanged does not run, so updateButtons is called directly
    // below.
    list->setSelectedRows (rows, juce::dontSendNotification);
    updateButtons();
}

int GUIPresetsTab::chosenSlot() const
{
    // Clamped even though the slider has the same range, so a value set on the exposed slider
    // still yields a valid slot.
    return juce::jlimit (0, slotCount - 1, (int) slotChooser->getValue());
}

void GUIPresetsTab::updateButtons()
{
    // Export and delete need at least one selected file, and copy and rename need exactly one. The
    // slot and settings buttons need the connection, and send needs both the connection and
    // exactly one file.
    const int selected = list->getNumSelectedRows();
    exportButton->setEnabled (selected > 0);
    deleteButton->setEnabled (selected > 0);
    copyButton->setEnabled (selected == 1);
    renameButton->setEnabled (selected == 1);
    for (auto* button : { fetchButton.get(), backUpSlotsButton.get(), sendFolderButton.get(),
                          backUpSettingsButton.get(), restoreSettingsButton.get() })
        button->setEnabled (connected);
    sendButton->setEnabled (connected && selected == 1);
    slotChooser->setEnabled (connected);
    nameEditor->setEnabled (connected);
}

//==============================================================================
int GUIPresetsTab::getNumRows()
{
    return files.size();
}

void GUIPresetsTab::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows outside the listed files paint nothing.
    if (! juce::isPositiveAndBelow (row, files.size()))
        return;
    const auto& file = files.getReference (row);
    if (selected)
    {
        g.setColour (panel_look::accent.withAlpha (0.85f));
        g.fillRect (0, 0, width, height);
    }
    g.setColour (selected ? juce::Colours::black : panel_look::ink);
    g.setFont (juce::Font (14.0f));
    // The name takes the row width less 150 px and the date the last 132 px but 8. In a row 390
    // wide the name spans 8 to 248 and the date 250 to 382; a name that is too long ends in an
    // ellipsis.
    g.drawText (file.getFileNameWithoutExtension(), 8, 0, width - 150, height, juce::Justification::centredLeft, true);
    g.setColour (selected ? juce::Colours::black : panel_look::inkDim);
    g.setFont (juce::Font (12.0f));
    g.drawText (file.getLastModificationTime().formatted ("%Y-%m-%d %H:%M"), width - 140, 0, 132, height,
                juce::Justification::centredRight, false);
}

void GUIPresetsTab::selectedRowsChanged (int)
{
    updateButtons();
}

//==============================================================================
namespace
{
// Shows one warning for the first path it rejects and returns false; it returns true only when no
// path holds a comma. The file name is tested before the whole path, so a comma in the name gets
// the rename advice rather than the folder message.
bool listableWithoutCommas (const juce::StringArray& paths, bool exporting)
{
    // The action's list of files is split at its commas: a path that holds
    // one would reach it as two other names. Nothing is sent; the user is
    // told what to change.
    const juce::String title (exporting ? "Export presets :" : "Delete presets :");
    const juce::String done (exporting ? "exported" : "deleted");
    for (const auto& path : paths)
    {
        const juce::File file (path);
        if (file.getFileName().containsChar (','))
        {
            dialogs().showMessage (DialogIcon::warning, title,
                                   "\"" + file.getFileNameWithoutExtension() + "\" can't be " + done
                                       + " from here: the comma in its name would split it in two. Rename it "
                                         "without the comma, then try again.");
            return false;
        }
        if (path.containsChar (','))
        {
            dialogs().showMessage (DialogIcon::warning, title,
                                   "Presets can't be " + done + " from here: the path of their folder, "
                                       + file.getParentDirectory().getFullPathName()
                                       + ", holds a comma, which would split each name in two.");
            return false;
        }
    }
    return true;
}
} // namespace

// The selected paths are gathered once for every button. Export or delete with nothing selected
// matches no branch and does nothing.
void GUIPresetsTab::buttonClicked (juce::Button* button)
{
    juce::StringArray selectedPaths;
    for (const auto& file : getSelectedFiles())
        selectedPaths.add (file.getFullPathName());

    if (button == importButton.get())
        send (Action::plain (Action::Kind::importPresets));
    else if ((button == exportButton.get() || button == deleteButton.get()) && ! selectedPaths.isEmpty())
    {
        const bool exporting = button == exportButton.get();
        if (! listableWithoutCommas (selectedPaths, exporting))
            return;
        send (Action::presetList (exporting ? Action::Kind::exportPresets : Action::Kind::deletePresets,
                                  selectedPaths));
    }
    else if (button == copyButton.get() && selectedPaths.size() == 1)
        send (Action::withPath (Action::Kind::copyPreset, selectedPaths[0]));
    else if (button == renameButton.get() && selectedPaths.size() == 1)
        send (Action::withPath (Action::Kind::renamePreset, selectedPaths[0]));
    else if (button == fetchButton.get())
        fetchFromSlot();
    else if (button == sendButton.get())
        sendToSlot();
    else if (button == backUpSlotsButton.get())
    {
        const auto folder = dialogs().chooseFolder ("Back up all slots :", ChooserKind::slotFolder);
        // Nothing is sent when the chooser gives back an empty File.
        if (folder != juce::File())
            send (Action::withPath (Action::Kind::backUpSlots, folder.getFullPathName()));
    }
    else if (button == sendFolderButton.get())
    {
        const auto folder = dialogs().chooseFolder ("Send folder to slots :", ChooserKind::slotFolder);
        if (folder != juce::File())
            send (Action::withPath (Action::Kind::restoreSlots, folder.getFullPathName()));
    }
    else if (button == backUpSettingsButton.get())
    {
        const auto file = dialogs().chooseFileToSave ("Back up settings :", ChooserKind::settingsBackup,
                                                      settingsBackupFileName, settingsBackupPattern);
        if (file != juce::File())
            send (Action::withPath (Action::Kind::backUpSettings, file.getFullPathName()));
    }
    else if (button == restoreSettingsButton.get())
    {
        const auto chosen = dialogs().chooseFilesToOpen ("Restore settings :", ChooserKind::settingsBackup,
                                                         settingsBackupPattern);
        // Exactly one file restores, several bring a warning and send nothing, and none sends
        // nothing.
        if (chosen.size() == 1)
            send (Action::withPath (Action::Kind::restoreSettings, chosen[0].getFullPathName()));
        else if (chosen.size() > 1)
            dialogs().showMessage (DialogIcon::warning, "Restore settings :",
                                   "Choose one settings backup: the instrument holds one set of settings.");
    }
}

void GUIPresetsTab::fetchFromSlot()
{
    const int slot = chosenSlot();
    // A typed name is trimmed and checked by presetNameProblem; when the field is empty the slot's
    // own file name is used unchecked.
    const auto typed = nameEditor->getText().trim();
    if (typed.isNotEmpty())
        if (const auto problem = presetNameProblem (typed); problem.isNotEmpty())
        {
            dialogs().showMessage (DialogIcon::warning, "Fetch from slot :", problem);
            return;
        }

    const auto folder = presetsFolder();
    const auto file = presetFileIn (folder, typed.isEmpty() ? slotFileName (slot) : typed);
    // Asked only when the target file exists; cancelling sends nothing and leaves the folder as it
    // was.
    if (file.exists()
        && ! dialogs().showOkCancel (DialogIcon::question, "Overwrite preset :",
                                     "A preset named \"" + presetNameOf (file)
                                         + "\" exists already. Replace it with the preset of slot "
                                         + juce::String (slot) + "?"))
        return;
    // The folder is made only after the user has agreed; createDirectory also succeeds when the
    // folder already exists.
    if (! folder.createDirectory())
    {
        dialogs().showMessage (DialogIcon::warning, "Fetch from slot :",
                               "The presets folder " + folder.getFullPathName() + " can't be made.");
        return;
    }
    send (Action::presetTransfer (Action::Kind::fetchPreset, slot, file));
}

void GUIPresetsTab::send (const Action& action)
{
    // formatAction turns the action into the text message, and ActionBroadcaster delivers it to
    // the listeners later, on the message thread.
    sendActionMessage (formatAction (action));
}

void GUIPresetsTab::sendToSlot()
{
    const auto selected = getSelectedFiles();
    // Does nothing unless exactly one file is selected, the same rule updateButtons applies to the
    // send button.
    if (selected.size() != 1)
        return;
    const int slot = chosenSlot();
    // A warning-style confirmation, since the slot's current preset is overwritten; cancelling
    // sends nothing.
    if (dialogs().showOkCancel (DialogIcon::warning, "Send to slot :",
                                "Replace the preset in slot " + juce::String (slot) + " with "
                                    + selected[0].getFileNameWithoutExtension() + "?"))
        send (Action::presetTransfer (Action::Kind::sendPreset, slot, selected[0]));
}
