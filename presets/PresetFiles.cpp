/*
 * Names, reads, writes and copies preset files, and moves presets between those files and the
 * instrument's slots. Loading and saving go through DataFile with the preset key. Copying reads
 * and deciphers the source only to check it, then writes the bytes that were read.
 * receivePresetToFile and sendPresetFromFile refuse while another transfer runs. They then pair a
 * slot command with a Preset transfer and a file step. Each failure becomes an Outcome whose title
 * and sentence are meant for the user.
 */
#include "presets/PresetFiles.h"

#include "datafile/DataFile.h"
#include "device/Settings.h"
#include "platform/Places.h"

#include <cstring>

namespace
{
// Gives the full path in double quotes, for the sentences below.
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

Outcome incomplete (const juce::File& file, size_t payloadSize)
{
    return Outcome::failure ("Loading error", "The preset file " + quoted (file) + " is incomplete: it holds "
                                                  + juce::String ((int) payloadSize) + " of the "
                                                  + juce::String (presetSize) + " bytes of a preset.");
}
} // namespace

juce::String withPresetExtension (const juce::String& path)
{
    // Case-sensitive on purpose: "x.PRESET" becomes "x.PRESET.preset".
    return path.endsWith (presetExtension) ? path : path + presetExtension;
}

juce::String presetNameOf (const juce::File& file)
{
    const auto name = file.getFileName();
    // Strips only an exact lowercase ".preset": "x.preset" gives "x", while "x.PRESET" stays as it
    // is.
    return name.endsWith (presetExtension) ? name.dropLastCharacters ((int) std::strlen (presetExtension)) : name;
}

juce::String presetNameProblem (const juce::String& typedName)
{
    // All checks, and the name quoted in the sentence, use the trimmed text.
    const auto name = typedName.trim();
    if (name.isEmpty())
        return "A preset needs a name: type one.";
    bool controlCharacter = false;
    // Characters below 0x20, and 0x7f, are treated as control characters.
    for (auto c : name)
        controlCharacter = controlCharacter || c < 0x20 || c == 0x7f;
    // The limit of 200 counts characters, not UTF-8 bytes.
    if (name.containsAnyOf ("/\\") || controlCharacter || name.length() > 200)
        return "\"" + name + "\" can't be the name of a preset file: use a name without / or \\, control "
               "characters or more than 200 characters.";
    return {};
}

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    // Not getChildFile, which reads a name that starts with "~" as a home folder.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + withPresetExtension (name));
}

juce::File presetFileAt (const juce::String& path)
{
    // A relative or empty path gives the default File(). receivePresetToFile compares against that
    // to refuse the action.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The file on disk must hold exactly the key's characters, one more byte and the payload. This is
// checked at compile time.
static_assert (presetFileSize == (juce::int64) std::char_traits<char>::length (presetKey) + 1 + presetSize);

Outcome loadFromFile (Preset& preset, const juce::File& file)
{
    DataFile data (file, presetKey, presetFileKind);
    // A null stream means DataFile could not read the file as one of its kind, and its loadOutcome
    // says why.
    if (data.getInputStream() == nullptr)
        return data.loadOutcome();

    // A longer payload is accepted. Only its first presetSize bytes are copied, so the block
    // always ends up exactly presetSize long.
    if (data.getSize() < presetSize)
        return incomplete (file, (size_t) data.getSize());
    auto& block = preset.getBlock();
    block.setSize (presetSize);
    block.copyFrom (data.getData(), 0, presetSize);
    return Outcome::success();
}

Outcome saveToFile (const Preset& preset, const juce::File& file)
{
    const auto& block = preset.getBlock();
    // A longer block is accepted; only its first presetSize bytes are written.
    if (block.getSize() < (size_t) presetSize)
        return Outcome::failure ("Storing error", "Only " + juce::String ((int) block.getSize()) + " of the "
                                                      + juce::String (presetSize) + " bytes of a preset are there: "
                                                      + quoted (file) + " was not written.");

    // startEmpty lets a file that does not exist yet be created. Nothing reaches the disk until
    // data.save().
    DataFile data (file, presetKey, presetFileKind, DataFile::IfMissing::startEmpty);
    auto* stream = data.getOutputStream();
    if (stream == nullptr)
        return data.loadOutcome(); // the file is no preset file: it stays as it was
    if (! stream->write (block.getData(), presetSize))
        return Outcome::failure ("Storing error", "Unable to hold the preset for " + quoted (file) + ".");
    return data.save();
}

Outcome copyPresetFile (const juce::File& source, const juce::File& destination)
{
    const auto checked = readCheckedFile (source, presetFileKind);
    // `checked.sentence` carries the reader's reason in a form ready for the user.
    if (! checked.wasRead())
        return Outcome::failure ("Loading error", checked.sentence);
    juce::MemoryBlock payload;
    if (! decipherDataFile (checked.bytes, presetKey, payload))
        return Outcome::failure ("Checking error", source.getFullPathName() + " is not a preset file.");
    if (payload.getSize() < (size_t) presetSize)
        return incomplete (source, payload.getSize());

    juce::String error;
    // Writes `checked.bytes`, the enciphered bytes as read, not the payload, so the copy is
    // identical to the source.
    if (! writeWholeFile (destination, checked.bytes, error))
        return Outcome::failure ("Storing error", error);
    return Outcome::success();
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

Outcome replaceWithPresetFile (const Preset& preset, const juce::File& file)
{
    // The temporary file sits beside the target. When this function returns early, the temporary
    // file's destructor deletes it.
    juce::TemporaryFile temporary (file);
    const auto saved = saveToFile (preset, temporary.getFile());
    if (! saved)
        return Outcome::failure (saved.title, "Unable to write the file " + quoted (file) + ".");
    if (! temporary.overwriteTargetFileWithTemporary())
        return Outcome::failure ("Storing error", "Unable to write the file " + quoted (file) + ".");
    return Outcome::success();
}

//==============================================================================
Outcome receivePresetToFile (MidiOutputPort& output, const juce::File& file, uint8_t slot)
{
    auto fail = [&] (const juce::String& reason) {
        return Outcome::failure ("Receiving error", "Unable to receive the preset of slot " + juce::String (slot)
                                                        + " into the file " + quoted (file) + ". " + reason);
    };
    // Equal to File() when presetFileAt was given no absolute path.
    if (file == juce::File())
        return Outcome::failure ("Receiving error", "Unable to receive the preset of slot " + juce::String (slot)
                                                        + ": the action names no full file path.");
    // The slot command would disturb the transfer that runs.
    if (isPresetTransferRunning())
        return fail ("Another preset transfer is running.");

    // Safe to send only because of the check just above. The slot command precedes the dump that
    // it selects.
    setDumpSlot (output, slot);
    Preset preset;
    if (! preset.receiveFromInstrument (output))
        return fail (describe (preset.failure()) + " The file was left as it was.");
    // receiveFromInstrument can succeed with fewer bytes when the dump's last packet comes early,
    // because its writer trims the block to what arrived.
    if (preset.getBlock().getSize() != (size_t) presetSize)
        return fail ("The instrument sent " + juce::String ((int) preset.getBlock().getSize()) + " of the "
                     + juce::String (presetSize) + " bytes of a preset. The file was left as it was.");
    const auto saved = saveToFile (preset, file);
    // The title picks a longer sentence for a write failure. Other save failures, such as an
    // existing file that is no preset file, go through fail with their own sentence.
    if (saved.title == "Storing error")
        return Outcome::failure ("Storing error", "The preset of slot " + juce::String (slot)
                                                      + " arrived whole, but the file " + quoted (file)
                                                      + " could not be written (is the folder read-only, or the disk "
                                                        "full?). Nothing was saved.");
    if (! saved)
        return fail (saved.sentence);
    return Outcome::success();
}

Outcome sendPresetFromFile (MidiOutputPort& output, const juce::File& file, uint8_t slot, bool readBack)
{
    auto fail = [&] (const juce::String& reason) {
        return Outcome::failure ("Sending error", "Unable to send the preset of the file " + quoted (file)
                                                      + " to slot " + juce::String (slot) + ". " + reason);
    };
    if (isPresetTransferRunning())
        return fail ("Another preset transfer is running.");

    Preset preset;
    // A load failure is returned as it is, without the slot named in its sentence.
    if (const auto loaded = loadFromFile (preset, file); ! loaded)
        return loaded;
    // Only a whole upload may be stored: a store after a failure would
    // overwrite the slot with part of a preset.
    if (! preset.sendToInstrument (output))
        return fail (describe (preset.failure()) + " The slot was left as it was.");
    // Reached only after every packet of the upload was acknowledged as taken.
    setStoreSlot (output, slot);
    if (! readBack)
        return Outcome::success();

    const auto slotText = "slot " + juce::String (slot);
    Preset stored;
    // fetchSlot makes its own check for a running transfer and sends its own slot command. It
    // fails unless a whole block arrives.
    if (! fetchSlot (output, slot, stored))
        return Outcome::failure ("Sending error", "The preset of the file " + quoted (file) + " was sent to " + slotText
                                                      + ", but the instrument did not send the slot back for the "
                                                        "check: whether it holds the preset is not known.");
    // The MemoryBlock comparison covers size and every byte, so any difference means the slot does
    // not hold the file's preset.
    if (stored.getBlock() != preset.getBlock())
        return Outcome::failure ("Sending error", "Slot " + juce::String (slot) + " does not hold the preset of the file "
                                                      + quoted (file) + " after the upload: the instrument did not "
                                                        "store it.");
    return Outcome::success ("Send to slot :", "The preset \"" + presetNameOf (file) + "\" is stored in " + slotText
                                                   + ": read back, the slot holds it.");
}
