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

namespace
{
juce::String quotedName (const juce::File& file)
{
    return "\"" + presetNameOf (file) + "\"";
}

// Where a deleted file goes, as the desktop names it.
const char* const trashName =
#if JUCE_WINDOWS
    "the Recycle Bin";
#else
    "the Trash";
#endif

// A copy through a temporary file beside the target: a preset that the user
// agreed to replace is either the copy or left as it was.
bool copyWhole (const juce::File& source, const juce::File& target)
{
    juce::TemporaryFile temporary (target);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

void deletePresets (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
        if (const auto file = presetFileAt (path); file != juce::File())
            files.add (file);
    if (files.isEmpty())
        return;

    const auto question = files.size() == 1
                              ? "Are you sure to delete the preset " + quotedName (files[0]) + "? It goes to "
                                    + trashName + ", from where the file manager can bring it back."
                              : "Are you sure to delete these " + juce::String (files.size()) + " presets? They go to "
                                    + trashName + ", from where the file manager can bring them back.";
    if (! dialogs().showOkCancel (DialogIcon::question, "Delete presets :", question))
        return;

    juce::StringArray kept;
    for (const auto& file : files)
        if (! moveFileToTrash (file))
            kept.add (quotedName (file));
    if (! kept.isEmpty())
        dialogs().showMessage (DialogIcon::warning, "Delete presets :",
                               "Unable to move " + kept.joinIntoString (", ") + " to " + trashName
                                   + (kept.size() == 1 ? ": the file stays where it was." : ": the files stay where they were."));
}

void copyOrRenamePreset (const juce::String& path, bool copy)
{
    const auto file = presetFileAt (path);
    if (file == juce::File())
        return;

    const juce::String title (copy ? "Copy preset :" : "Rename preset :");
    const auto prompt = (copy ? "Name of the copy of " : "New name of ") + quotedName (file) + ":";
    auto name = presetNameOf (file);
    juce::File target;
    for (;;)
    {
        // Cancel, Escape and the window's close button change nothing.
        if (! dialogs().askForName (title, prompt, name))
            return;
        if (const auto problem = presetNameProblem (name); problem.isNotEmpty())
        {
            dialogs().showMessage (DialogIcon::warning, title, problem);
            continue;
        }
        target = presetFileIn (file.getParentDirectory(), name.trim());
        if (target.getFullPathName() == file.getFullPathName())
        {
            if (! copy)
                return; // the name it has: there is nothing to rename
            dialogs().showMessage (DialogIcon::information, title,
                                   "A copy needs a name of its own: " + quotedName (file) + " is the preset it copies.");
            continue;
        }
        if (target.isDirectory())
        {
            dialogs().showMessage (DialogIcon::warning, title,
                                   quotedName (target) + " is the name of a folder there: choose another name.");
            continue;
        }
        // The file itself under a name that differs in case only, where the
        // system does not tell cases apart, is no other preset.
        if (! target.existsAsFile() || target == file)
            break;

        const auto answer = dialogs().showYesNoCancel (
            DialogIcon::question, "Overwrite preset :",
            "A preset named " + quotedName (target) + " exists already. Replace it with "
                + (copy ? "a copy of " + quotedName (file) : quotedName (file) + ", renamed")
                + "? No lets you choose another name.");
        if (answer == Dialogs::yes)
            break;
        if (answer == Dialogs::cancel)
            return;
    }

    if (! (copy ? copyWhole (file, target) : file.moveFileTo (target)))
        dialogs().showMessage (DialogIcon::warning, title,
                               (copy ? "Unable to copy " : "Unable to rename ") + quotedName (file) + " to "
                                   + quotedName (target) + " in " + file.getParentDirectory().getFullPathName()
                                   + ": is the folder read-only, or the disk full?");
}
