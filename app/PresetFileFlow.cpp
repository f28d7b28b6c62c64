#include "app/PresetFileFlow.h"

#include "platform/Dialogs.h"
#include "platform/Trash.h"
#include "presets/PresetFiles.h"

namespace
{
// Copies each file into the folder under its own name, each checked as a
// preset file first; one box names every file that was refused and why.
void copyPresetFilesInto (const juce::Array<juce::File>& files, const juce::File& folder, const juce::String& title,
                          const juce::String& done)
{
    juce::StringArray refused;
    for (const auto& file : files)
        if (const auto copied = copyPresetFile (file, folder.getChildFile (file.getFileName())); ! copied)
            refused.add (copied.sentence);
    if (refused.size() == 1)
        dialogs().showMessage (DialogIcon::warning, title, refused[0] + "\nIt was not " + done + ".");
    else if (! refused.isEmpty())
        dialogs().showMessage (DialogIcon::warning, title,
                               juce::String (refused.size()) + " files were not " + done + ":\n"
                                   + refused.joinIntoString ("\n"));
}
} // namespace

void importPresets()
{
    const auto chosen = dialogs().chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, presetPattern);
    if (chosen.isEmpty())
        return;

    // Made on first use; where that is not allowed, each copy says so.
    const auto folder = presetsFolder();
    folder.createDirectory();
    // A chosen name without the extension stands for the preset file beside it.
    juce::Array<juce::File> files;
    for (const auto& file : chosen)
        files.add (juce::File (withPresetExtension (file.getFullPathName())));
    copyPresetFilesInto (files, folder, "Import presets :", "imported");
}

void exportPresets (const juce::StringArray& paths)
{
    const auto folder = dialogs().chooseFolder ("Export presets :", ChooserKind::exportFolder);
    if (folder == juce::File())
        return;

    juce::Array<juce::File> files;
    for (const auto& path : paths)
        if (const auto file = presetFileAt (path); file != juce::File())
            files.add (file);
    copyPresetFilesInto (files, folder, "Export presets :", "exported");
}

void deletePresets (const juce::StringArray& paths)
{
    if (! dialogs().showOkCancel (DialogIcon::question, "Delete presets :", "Are you sure to delete these presets ?"))
        return;

    for (const auto& path : paths)
    {
        const auto file = presetFileAt (path);
        if (file != juce::File())
            moveFileToTrash (file);
    }
}

void copyOrRenamePreset (const juce::String& path, bool copy)
{
    const auto file = presetFileAt (path);
    if (file == juce::File())
        return;

    auto name = file.getFileName();
    juce::File target;
    for (;;)
    {
        // However the name dialog is closed, its text is taken.
        dialogs().askForName (copy ? "Copy preset :" : "Rename preset :", {}, name);
        target = juce::File (withPresetExtension (file.getParentDirectory().getFullPathName() + "/" + name));
        if (! target.existsAsFile())
            break;

        const auto answer = dialogs().showYesNoCancel (DialogIcon::question, "Overwrite preset :",
                                                       "Are you sure to overwrite the previous preset ?");
        if (answer == Dialogs::yes)
            break;
        if (answer == Dialogs::cancel)
            return;
    }

    // Onto itself: left alone. Otherwise an existing target goes first.
    if (copy)
        file.copyFileTo (target);
    else
        file.moveFileTo (target);
}
