#include "presets/PresetFiles.h"

#include "datafile/DataFile.h"
#include "device/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Places.h"
#include "platform/Trash.h"

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

} // namespace

juce::String withPresetExtension (const juce::String& path)
{
    // Case-sensitive on purpose: "x.PRESET" becomes "x.PRESET.preset".
    return path.endsWith (presetExtension) ? path : path + presetExtension;
}

juce::File presetFileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

static_assert (presetFileSize == (juce::int64) std::char_traits<char>::length (presetKey) + 1 + presetSize);

bool loadFromFile (Preset& preset, const juce::File& file)
{
    DataFile data (file, presetKey, presetFileSize);
    if (data.getInputStream() == nullptr)
        return false; // no payload: the data file has said why

    if (data.getSize() < presetSize)
    {
        dialogs().showMessage (DialogIcon::warning, "Loading error",
                               "The preset file " + quoted (file) + " is incomplete: it holds "
                                   + juce::String (data.getSize()) + " of the " + juce::String (presetSize)
                                   + " bytes of a preset.");
        return false;
    }
    auto& block = preset.getBlock();
    block.setSize (presetSize);
    block.copyFrom (data.getData(), 0, presetSize);
    return true;
}

bool saveToFile (const Preset& preset, const juce::File& file)
{
    const auto& block = preset.getBlock();
    if (block.getSize() < (size_t) presetSize)
        return false;

    DataFile data (file, presetKey, presetFileSize, DataFile::IfMissing::startEmpty);
    auto* stream = data.getOutputStream();
    if (stream == nullptr)
        return false; // the file is no preset file: it stays as it was
    // The data file writes the file out when it closes, at the end of this function.
    return stream->write (block.getData(), presetSize);
}

juce::File presetsFolder()
{
#if JUCE_LINUX
    // JUCE's common application data folder is /opt here, which no user can write.
    const auto base = places().userDataFolder();
#else
    const auto base = places().commonApplicationDataFolder();
#endif
    return base.getChildFile ("Ulverin/quarzwell/Presets");
}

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

bool replaceWithPresetFile (const Preset& preset, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    return saveToFile (preset, temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
bool receivePresetToFile (MidiOutputPort& output, const juce::File& file, uint8_t slot)
{
    auto fail = [&] (const juce::String& reason) {
        dialogs().showMessage (DialogIcon::warning, "Receiving error",
                               "Unable to receive the preset of slot " + juce::String (slot) + " into the file "
                                   + quoted (file) + ". " + reason);
        return false;
    };
    if (file == juce::File())
    {
        dialogs().showMessage (DialogIcon::warning, "Receiving error",
                               "Unable to receive the preset of slot " + juce::String (slot)
                                   + ": the action names no full file path.");
        return false;
    }
    // The slot command would disturb the transfer that runs.
    if (isPresetTransferRunning())
        return fail ("Another preset transfer is running.");

    setDumpSlot (output, slot);
    Preset preset;
    if (! preset.receiveFromInstrument (output))
        return fail (describe (preset.failure()) + " The file was left as it was.");
    if (preset.getBlock().getSize() != (size_t) presetSize)
        return fail ("The instrument sent " + juce::String ((int) preset.getBlock().getSize()) + " of the "
                     + juce::String (presetSize) + " bytes of a preset. The file was left as it was.");
    return saveToFile (preset, file);
}

bool sendPresetFromFile (MidiOutputPort& output, const juce::File& file, uint8_t slot)
{
    auto fail = [&] (const juce::String& reason) {
        dialogs().showMessage (DialogIcon::warning, "Sending error",
                               "Unable to send the preset of the file " + quoted (file) + " to slot "
                                   + juce::String (slot) + ". " + reason);
        return false;
    };
    if (isPresetTransferRunning())
        return fail ("Another preset transfer is running.");

    Preset preset;
    if (! loadFromFile (preset, file))
        return false;
    // Only a whole upload may be stored: a store after a failure would
    // overwrite the slot with part of a preset.
    if (! preset.sendToInstrument (output))
        return fail (describe (preset.failure()) + " The slot was left as it was.");
    setStoreSlot (output, slot);
    return true;
}
