#include "app/PresetFileFlow.h"

#include "platform/Dialogs.h"
#include "platform/Trash.h"
#include "presets/PresetFiles.h"

void importPresets()
{
    const auto chosen = dialogs().chooseFilesToOpen ("Import presets :", ChooserKind::presetFiles, presetPattern);
    if (chosen.isEmpty())
        return;

    // Made on first use; where that is not allowed the copies fail quietly.
    const auto folder = presetsFolder();
    folder.createDirectory();
    for (const auto& file : chosen)
    {
        const juce::File source (withPresetExtension (file.getFullPathName()));
        source.copyFileTo (folder.getChildFile (source.getFileName()));
    }
}

void exportPresets (const juce::StringArray& paths)
{
    const auto folder = dialogs().chooseFolder ("Export presets :", ChooserKind::exportFolder);
    if (folder == juce::File())
        return;

    for (const auto& path : paths)
    {
        const auto source = presetFileAt (path);
        if (source != juce::File())
            source.copyFileTo (folder.getChildFile (source.getFileName()));
    }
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
