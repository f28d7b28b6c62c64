#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct Action;

// The content of the editor's "Presets" tab: the preset files of the presets
// folder with the five file actions, the instrument's slots (fetch one into a
// file, send a file to one, back up all of them, send a folder back), and the
// settings backup. Every button ends in an action message to the application,
// which runs the operation; questions that belong to the choice itself (which
// file, overwrite it?) are asked here first.
class GUIPresetsTab : public juce::Component,
                      public juce::ActionBroadcaster,
                      private juce::Button::Listener,
                      private juce::ListBoxModel
{
public:
    GUIPresetsTab();
    ~GUIPresetsTab() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setActionListener (juce::ActionListener* listener);
    // Lists the presets folder again, keeping the selection of files still there.
    void refresh();
    // The slot and settings buttons work only while the instrument is connected.
    void setConnected (bool connected);

    // The listed files, in the order shown, and the selected ones.
    juce::Array<juce::File> getListedFiles() const { return files; }
    juce::Array<juce::File> getSelectedFiles() const;
    void selectFiles (const juce::Array<juce::File>& toSelect);

    juce::ListBox& getList() noexcept { return *list; }
    juce::Slider& getSlotChooser() noexcept { return *slotChooser; }
    juce::TextEditor& getNameEditor() noexcept { return *nameEditor; }
    juce::Label& getFolderLabel() noexcept { return *folderLabel; }
    juce::TextButton& getImportButton() noexcept { return *importButton; }
    juce::TextButton& getExportButton() noexcept { return *exportButton; }
    juce::TextButton& getDeleteButton() noexcept { return *deleteButton; }
    juce::TextButton& getCopyButton() noexcept { return *copyButton; }
    juce::TextButton& getRenameButton() noexcept { return *renameButton; }
    juce::TextButton& getFetchButton() noexcept { return *fetchButton; }
    juce::TextButton& getSendButton() noexcept { return *sendButton; }
    juce::TextButton& getBackUpSlotsButton() noexcept { return *backUpSlotsButton; }
    juce::TextButton& getSendFolderButton() noexcept { return *sendFolderButton; }
    juce::TextButton& getBackUpSettingsButton() noexcept { return *backUpSettingsButton; }
    juce::TextButton& getRestoreSettingsButton() noexcept { return *restoreSettingsButton; }

private:
    void buttonClicked (juce::Button* button) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void updateButtons();
    int chosenSlot() const;
    void fetchFromSlot();
    void sendToSlot();
    // The action, written as its message, to the application.
    void send (const Action& action);

    juce::Array<juce::File> files;
    bool connected = false;

    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::Label> folderLabel;
    std::unique_ptr<juce::TextButton> importButton, exportButton, deleteButton, copyButton, renameButton;
    std::unique_ptr<juce::Slider> slotChooser;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> fetchButton, sendButton, backUpSlotsButton, sendFolderButton;
    std::unique_ptr<juce::TextButton> backUpSettingsButton, restoreSettingsButton;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE (GUIPresetsTab)
};
