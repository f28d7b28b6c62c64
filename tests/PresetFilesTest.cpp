/*
 * Checks preset files at three levels: the encoding itself, compared byte for byte with a second
 * encoder written here; where the presets folder lies on each platform; and the import, export,
 * delete, copy and rename flows, driven by scripted dialogs whose shown dialogs the tests read
 * back. Each test builds its own ScriptedDesk, whose temporary root and places presetsFolder and
 * the trash follow. On Linux the deletion tests read the trash's info records and restore files
 * from them as a file manager would. NamingDesk installs dialogs that also note the text each name
 * prompt starts with.
 */
#include "PresetTestSupport.h"

#include "datafile/DataFile.h"
#include "platform/StrictText.h"
#include "platform/Trash.h"
#include "app/PresetFileFlow.h"
#include "presets/PresetFiles.h"

#include <cstdlib>
#include <string>

using namespace preset_testing;

namespace
{
// The preset file's layout, written here without the program's own code:
// key text, 00, payload, every byte XORed with the key from its fifth byte on.
std::vector<uint8_t> encodePresetFile (const std::vector<uint8_t>& payload)
{
    // Its 26 characters, the zero byte and an 87-byte preset make the 114-byte file the tests
    // expect.
    const std::string key = "MtcdnlllmnmvVpybCtrunaQshc";
    std::vector<uint8_t> plain (key.begin(), key.end());
    plain.push_back (0x00);
    plain.insert (plain.end(), payload.begin(), payload.end());
    // Byte i takes key character (4 + i) mod 26: byte 0 uses character 4, byte 21 character 25,
    // and byte 22 wraps to character 0; the key text at the front is masked the same way.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] ^= (uint8_t) key[(4 + i) % key.size()];
    return plain;
}

// A file that cannot be read leaves the fresh block empty, so a missing file compares as no bytes.
std::vector<uint8_t> fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

// The parent folder is made first, so tests can write into folders such as mine/ or stick/ that do
// not exist yet; the ASSERT ends only this helper, not the calling test.
void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// Byte i is seed + 13 i modulo 256: seed 7 gives 7, 20, 33 and so on; 13 being odd, no value
// repeats within 256 bytes, so a shifted or swapped byte shows.
std::vector<uint8_t> patternBytes (int seed, int count)
{
    std::vector<uint8_t> bytes ((size_t) count);
    for (int i = 0; i < count; ++i)
        bytes[(size_t) i] = (uint8_t) (seed + i * 13);
    return bytes;
}

// A preset file holding the given 87 bytes, written by the independent encoder.
juce::File presetFile (const juce::File& file, int seed)
{
    writeBytes (file, encodePresetFile (patternBytes (seed, presetSize)));
    return file;
}

// replaceAll resizes the block to these bytes and copies them in.
void fill (Preset& preset, const std::vector<uint8_t>& bytes)
{
    preset.getBlock().replaceAll (bytes.data(), bytes.size());
}
} // namespace

//==============================================================================
TEST (PresetFile, SaveWritesTheLayoutByteForByteAndLoadReadsItBack)
{
    ScriptedDesk desk;
    const auto file = desk.root.folder.getChildFile ("lead.preset");
    const auto bytes = patternBytes (7, presetSize);

    Preset saved;
    fill (saved, bytes);
    // Saving is checked against the second encoder byte for byte, not only by loading back.
    EXPECT_TRUE (saveToFile (saved, file));
    EXPECT_EQ (file.getSize(), 114);
    EXPECT_EQ (fileBytes (file), encodePresetFile (bytes));

    Preset loaded;
    ASSERT_TRUE (loadFromFile (loaded, file));
    EXPECT_EQ (bytesOf (loaded.getBlock()), bytes);
}

// Decoding is checked on a file the program's own encoder never touched, with values across the
// whole byte range.
TEST (PresetFile, AFileFromAnIndependentEncoderLoadsToTheSameBytes)
{
    ScriptedDesk desk;
    // 0x00 to 0xFF in the payload: the key stream wraps several times over it.
    std::vector<uint8_t> bytes;
    // 255 - 3i runs down through zero at i = 85 and then wraps: i = 86 gives -3, stored as 253.
    for (int i = 0; i < presetSize; ++i)
        bytes.push_back ((uint8_t) (255 - i * 3));
    const auto file = desk.root.folder.getChildFile ("outside.preset");
    writeBytes (file, encodePresetFile (bytes));

    Preset preset;
    ASSERT_TRUE (loadFromFile (preset, file));
    EXPECT_EQ (bytesOf (preset.getBlock()), bytes);
}

TEST (PresetFile, PayloadsOtherThanOnePresetAreRefusedWithAClearMessage)
{
    struct Case
    {
        int payloadBytes;
        bool loads;
        juce::String says;
    };
    // Only exactly 87 payload bytes load; 88 would make a 115-byte file, one over the most a
    // preset file holds, and fewer are reported as a count out of the 87.
    for (const auto& c : { Case { 0, false, "0 of the 87 bytes" }, Case { 1, false, "1 of the 87 bytes" },
                           Case { 86, false, "86 of the 87 bytes" }, Case { 87, true, {} },
                           Case { 88, false, "is too large for a preset file: a preset file holds at most 114 bytes." } })
    {
        SCOPED_TRACE (c.payloadBytes);
        ScriptedDesk desk;
        const auto file = desk.root.folder.getChildFile ("cut.preset");
        const auto payload = patternBytes (3, c.payloadBytes);
        writeBytes (file, encodePresetFile (payload));

        Preset preset;
        // The snapshot shows that a refused load leaves the preset as it was.
        const auto before = bytesOf (preset.getBlock());
        const auto loaded = loadFromFile (preset, file);
        EXPECT_EQ ((bool) loaded, c.loads);
        if (c.loads)
        {
            // For 87 bytes this prefix is the whole payload.
            EXPECT_EQ (bytesOf (preset.getBlock()), std::vector<uint8_t> (payload.begin(), payload.begin() + presetSize));
            continue;
        }
        EXPECT_EQ (bytesOf (preset.getBlock()), before);
        EXPECT_EQ (loaded.title, "Loading error");
        EXPECT_TRUE (loaded.sentence.contains (file.getFullPathName())) << loaded.sentence;
        EXPECT_TRUE (loaded.sentence.contains (c.says)) << loaded.sentence;
        EXPECT_EQ (fileBytes (file), encodePresetFile (payload)); // untouched
    }
}

TEST (PresetFile, FilesThatAreNoPresetFilesAreNeitherLoadedNorOverwritten)
{
    ScriptedDesk desk;
    // A keyed data file with the firmware key, and a file that is too short to be any.
    const auto firmware = desk.root.folder.getChildFile ("image.preset");
    {
        // Written through DataFile with the firmware key; the braces end its life so it is gone
        // before the loop reads the file.
        DataFile data (firmware, firmwareKey, releaseFileKind, DataFile::IfMissing::startEmpty);
        data.getOutputStream()->write (patternBytes (1, presetSize).data(), presetSize);
        ASSERT_TRUE (data.save());
    }
    const auto tiny = desk.root.folder.getChildFile ("tiny.preset");
    writeBytes (tiny, { 1, 2, 3 });

    for (const auto& file : { firmware, tiny })
    {
        SCOPED_TRACE (file.getFileName());
        const auto before = fileBytes (file);

        Preset preset;
        // Both are refused as "Checking error", not "Loading error": the file is there but is no
        // preset file.
        EXPECT_EQ (loadFromFile (preset, file).title, "Checking error");
        // Different bytes in the preset make any overwrite show in the comparison below.
        fill (preset, patternBytes (2, presetSize));
        const auto saved = saveToFile (preset, file);
        EXPECT_FALSE (saved);
        EXPECT_EQ (saved.title, "Checking error");
        EXPECT_EQ (fileBytes (file), before);
    }
}

TEST (PresetFile, AMissingFileDoesNotLoadAndIsNotCreated)
{
    ScriptedDesk desk;
    const auto file = desk.root.folder.getChildFile ("new/none.preset");
    Preset preset;
    // The failed load creates neither the file nor its folder "new".
    EXPECT_EQ (loadFromFile (preset, file).title, "Loading error");
    EXPECT_FALSE (file.getParentDirectory().exists());

    // Saved, it is made with its folder.
    EXPECT_TRUE (saveToFile (preset, file));
    EXPECT_EQ (file.getSize(), presetFileSize);
}

TEST (PresetFile, OnlyAWholePresetIsSaved)
{
    ScriptedDesk desk;
    const auto file = desk.root.folder.getChildFile ("short.preset");
    // A 50-byte block is no whole preset: saving refuses and creates no file.
    Preset shortPreset (50);
    EXPECT_FALSE (saveToFile (shortPreset, file));
    EXPECT_FALSE (file.exists());
}

//==============================================================================
#if JUCE_WINDOWS
TEST (PresetFolder, IsInTheCommonApplicationDataFolderOnWindows)
{
    ScriptedDesk desk;
    // Under the desk, presetsFolder follows its places; the part below them is written with
    // backslashes.
    EXPECT_EQ (presetsFolder(), desk.places.commonApplicationDataFolder().getChildFile ("Ulverin\\quarzwell\\Presets"));
    // The system's own: C:\ProgramData, with the drive letter and backslashes.
    SystemPlaces system;
    // The wildcard, compared without regard to case, accepts any drive letter.
    EXPECT_TRUE (system.commonApplicationDataFolder().getFullPathName().matchesWildcard ("?:\\ProgramData", true))
        << system.commonApplicationDataFolder().getFullPathName();
}
#else
TEST (PresetFolder, IsUnderTheUsersDataFolderOnLinux)
{
    ScriptedDesk desk;
    EXPECT_EQ (presetsFolder(), desk.places.userDataFolder().getChildFile ("Ulverin/quarzwell/Presets"));
}

TEST (PresetFolder, TheUsersDataFolderTakesOnlyAPlausibleAbsolutePathFromTheEnvironment)
{
    // The fallback is the home folder's .local/share, built as text from the home path.
    const juce::File fallback (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()
                               + "/.local/share");
    // A slash and 5000 letters: a path the function refuses for its length.
    const std::string tooLong = "/" + std::string (5000, 'a');
    const struct
    {
        const char* value;
        juce::File expected;
    } cases[] = {
        { nullptr, fallback },
        { "", fallback },
        { "data/elsewhere", fallback },             // relative: ignored, as the base directory rules say
        { "/srv/music data", juce::File ("/srv/music data") },
        { "/srv/caf\xc3\xa9", juce::File (juce::String::fromUTF8 ("/srv/caf\xc3\xa9")) },
        { "/srv/\xe0\x8f\x91", fallback },          // an overlong UTF-8 form
        { "/srv/\xff", fallback },                  // no UTF-8 at all
        { "/srv/line\nbreak", fallback },           // a control character
        { tooLong.c_str(), fallback },
    };
    // A null pointer cannot be streamed into the failure message, so the unset case prints
    // "(unset)" instead.
    for (const auto& c : cases)
        EXPECT_EQ (userDataFolderFrom (c.value), c.expected) << (c.value == nullptr ? "(unset)" : c.value);

    // The system's places read the variable itself.
    const auto* saved = std::getenv ("XDG_DATA_HOME");
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv ("XDG_DATA_HOME", "/srv/presets-home", 1);
    SystemPlaces system;
    // SystemPlaces reads XDG_DATA_HOME itself and puts the trash in a Trash folder inside it.
    EXPECT_EQ (system.userDataFolder(), juce::File ("/srv/presets-home"));
    EXPECT_EQ (system.trashFolder(), juce::File ("/srv/presets-home/Trash"));
    // The variable is put back as it was, or removed if it was unset, so later tests see the
    // original environment.
    if (saved != nullptr)
        setenv ("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv ("XDG_DATA_HOME");
}

#endif

TEST (ImportPresets, CopiesTheChosenFilesReplacingExistingOnesWithoutAsking)
{
    ScriptedDesk desk;
    const auto documents = desk.places.documentsFolder();
    const auto bass = presetFile (documents.getChildFile ("bass.preset"), 1);
    const auto lead = presetFile (documents.getChildFile ("lead.preset"), 2);
    // Chosen without its extension: the ".preset" file beside it is the one copied.
    const auto pad = presetFile (documents.getChildFile ("pad.preset"), 3);
    // A three-byte file named just "pad": choosing it must copy the pad.preset beside it instead.
    writeBytes (documents.getChildFile ("pad"), { 9, 9, 9 });
    // An older bass, from another seed, already in the presets folder: the import overwrites it
    // without a question.
    presetFile (presetsFolder().getChildFile ("bass.preset"), 50); // an older bass

    desk.dialogs.planFiles ({ bass, lead, documents.getChildFile ("pad") });
    importPresets();

    // Every copy matches its source byte for byte, bass included, so the old one was replaced.
    for (const auto& source : { bass, lead, pad })
        EXPECT_EQ (fileBytes (presetsFolder().getChildFile (source.getFileName())), fileBytes (source));
    EXPECT_FALSE (presetsFolder().getChildFile ("pad").exists());

    ASSERT_EQ (desk.dialogs.shown().size(), 1u); // the chooser, and no question
    EXPECT_EQ (desk.dialogs.shown()[0].kind, DialogKind::chooseFiles);
    EXPECT_EQ (desk.dialogs.shown()[0].title, "Import presets :");
}

// Nothing is planned for the chooser, so it yields no files, and the presets folder is not even
// created.
TEST (ImportPresets, CancelCopiesNothing)
{
    ScriptedDesk desk;
    importPresets();
    EXPECT_FALSE (presetsFolder().exists());
    EXPECT_EQ (desk.dialogs.countTitled ("Import presets :"), 1);
}

TEST (ExportPresets, CopiesTheListedFilesIntoTheChosenFolder)
{
    ScriptedDesk desk;
    const auto bass = presetFile (desk.root.folder.getChildFile ("mine/bass.preset"), 4);
    const auto lead = presetFile (desk.root.folder.getChildFile ("mine/lead.preset"), 5);
    const auto target = desk.root.folder.getChildFile ("stick");
    // A lead already in the target, from another seed, is overwritten by the export.
    presetFile (target.getChildFile ("lead.preset"), 60);

    desk.dialogs.planFolder (target);
    exportPresets ({ lead.getFullPathName(), bass.getFullPathName() });
    EXPECT_EQ (fileBytes (target.getChildFile ("bass.preset")), fileBytes (bass));
    EXPECT_EQ (fileBytes (target.getChildFile ("lead.preset")), fileBytes (lead));
    // Exporting copies: the sources stay where they were.
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_EQ (desk.dialogs.countTitled ("Export presets :"), 1);

    // Cancelled: nothing is copied.
    const auto solo = presetFile (desk.root.folder.getChildFile ("mine/solo.preset"), 6);
    // No folder is planned this time, so the chooser is cancelled; the target keeps its two files
    // and nothing lands in the documents folder either.
    exportPresets ({ solo.getFullPathName() });
    EXPECT_EQ (desk.dialogs.countTitled ("Export presets :"), 2);
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_FALSE (desk.places.documentsFolder().getChildFile ("solo.preset").exists());
}

#if JUCE_WINDOWS
// Under Wine the Recycle Bin is the freedesktop.org trash of Wine's home, and
// the test can look there; on Windows itself the files are only seen to go.
TEST (DeletePresets, MovesTheFilesToTheRecycleBin)
{
    ScriptedDesk desk;
    const auto folder = desk.root.folder.getChildFile ("my presets");
    const auto bass = presetFile (folder.getChildFile ("bass.preset"), 6);
    const auto strings = presetFile (folder.getChildFile (juce::CharPointer_UTF8 ("cordes \xc3\xa9t\xc3\xa9.preset")), 7);
    const auto stringsBytes = fileBytes (strings);

    desk.dialogs.planOkCancel (true);
    deletePresets ({ bass.getFullPathName(), strings.getFullPathName() });
    EXPECT_EQ (desk.dialogs.countTitled ("Delete presets :"), 1);
    EXPECT_FALSE (bass.exists());
    EXPECT_FALSE (strings.exists());

    // Outside Wine there is no freedesktop.org trash to inspect, so the test ends once the files
    // are seen to be gone.
    const auto home = environmentBytes ("HOME"); // Wine passes the Linux environment on
    if (! home || ! environmentBytes ("WINEPREFIX"))
        return;
    // HOME is reached through drive Z:, with its slashes turned into backslashes.
    const juce::File wineTrash ("Z:" + juce::String::fromUTF8 (home->c_str()).replaceCharacter ('/', '\\')
                                + "\\.local\\share\\Trash");
    const auto inBin = wineTrash.getChildFile ("files").getChildFile (strings.getFileName());
    EXPECT_EQ (fileBytes (inBin), stringsBytes) << inBin.getFullPathName();
    EXPECT_TRUE (wineTrash.getChildFile ("info").getChildFile (strings.getFileName() + ".trashinfo").existsAsFile());
    // The trashed copy is removed because this trash lies in Wine's home, outside the desk's
    // temporary root.
    inBin.deleteFile();
}

TEST (Trash, AFileThatIsGoneIsNotMoved)
{
    ScriptedDesk desk;
    // A file that does not exist cannot be moved, and the call reports false.
    EXPECT_FALSE (moveFileToTrash (desk.root.folder.getChildFile ("gone.preset")));
}
#else
//==============================================================================
namespace
{
// A DeletionDate: local time as YYYY-MM-DDThh:mm:ss.
juce::Time localTime (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, "-T:", {});
    // The text must split into six numbers and be 19 characters long (a 4-digit year, five 2-digit
    // fields and five separators); otherwise the default time comes back and the range checks
    // below fail.
    if (parts.size() != 6 || text.length() != 19)
        return {};
    // juce::Time counts months from zero, hence the minus one; the last argument reads the fields
    // as local time.
    return juce::Time (parts[0].getIntValue(), parts[1].getIntValue() - 1, parts[2].getIntValue(),
                       parts[3].getIntValue(), parts[4].getIntValue(), parts[5].getIntValue(), 0, true);
}

// What a file manager does to put a file back: read its record, move it home.
juce::File restoreFromTrash (const juce::File& trash, const juce::String& nameInTrash)
{
    const auto record = trash.getChildFile ("info").getChildFile (nameInTrash + ".trashinfo");
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    // Anything but the expected header and Path line yields an empty File, which no expected path
    // equals.
    if (lines[0] != "[Trash Info]" || ! lines[1].startsWith ("Path="))
        return {};
    // The path is unescaped, so %20 becomes a space again.
    const juce::File original (juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("=", false, false)));
    if (! trash.getChildFile ("files").getChildFile (nameInTrash).moveFileTo (original))
        return {};
    // The record is removed only after the file is back, since a failed move returns first.
    record.deleteFile();
    return original;
}
} // namespace

TEST (DeletePresets, MovesTheFilesToTheTrashWithRecordsThatRestoreThem)
{
    ScriptedDesk desk;
    const auto folder = desk.root.folder.getChildFile ("my presets");
    const auto bass = presetFile (folder.getChildFile ("bass.preset"), 6);
    const auto strings = presetFile (folder.getChildFile (juce::CharPointer_UTF8 ("cordes \xc3\xa9t\xc3\xa9.preset")), 7);
    // A second file also named bass.preset, from another folder, forces a second name in the
    // trash.
    const auto otherBass = presetFile (desk.root.folder.getChildFile ("old/bass.preset"), 8);
    const auto bassBytes = fileBytes (bass), stringsBytes = fileBytes (strings), otherBytes = fileBytes (otherBass);

    // Two seconds of slack, as the deletion date keeps whole seconds only.
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2);
    desk.dialogs.planOkCancel (true);
    deletePresets ({ bass.getFullPathName(), strings.getFullPathName(), otherBass.getFullPathName() });

    ASSERT_EQ (desk.dialogs.shown().size(), 1u);
    const auto question = desk.dialogs.shown()[0];
    EXPECT_EQ (question.kind, DialogKind::okCancel);
    EXPECT_EQ (question.icon, DialogIcon::question);
    EXPECT_EQ (question.title, "Delete presets :");
    // For several files the question counts them and names none of them.
    EXPECT_EQ (question.message, "Are you sure to delete these 3 presets? They go to the Trash, from where the file "
                                 "manager can bring them back.");

    EXPECT_FALSE (bass.exists());
    EXPECT_FALSE (strings.exists());
    EXPECT_FALSE (otherBass.exists());

    // The record: the original path, escaped as in a URI, and the time of deletion.
    const auto trash = desk.places.trashFolder();
    juce::StringArray record;
    record.addLines (trash.getChildFile ("info/bass.preset.trashinfo").loadFileAsString());
    EXPECT_EQ (record[0], "[Trash Info]");
    // The space in "my presets" is escaped as %20 in the recorded path.
    EXPECT_EQ (record[1], "Path=" + folder.getFullPathName().replace (" ", "%20") + "/bass.preset");
    ASSERT_TRUE (record[2].startsWith ("DeletionDate="));
    const auto date = localTime (record[2].fromFirstOccurrenceOf ("=", false, false));
    EXPECT_GE (date.toMilliseconds(), before.toMilliseconds());
    EXPECT_LE (date.toMilliseconds(), juce::Time::currentTimeMillis() + 2000);
    // Each byte of a non-ASCII name is escaped on its own: é, two bytes in UTF-8, becomes %C3%A9.
    EXPECT_TRUE (trashInfoText (strings, juce::Time::getCurrentTime()).contains ("cordes%20%C3%A9t%C3%A9.preset"));

    // The second bass took another name in the trash; each comes back unchanged.
    EXPECT_EQ (restoreFromTrash (trash, "bass.preset"), bass);
    // The second bass sits under bass.2.preset and still returns to its own folder.
    EXPECT_EQ (restoreFromTrash (trash, "bass.2.preset"), otherBass);
    EXPECT_EQ (restoreFromTrash (trash, strings.getFileName()), strings);
    EXPECT_EQ (fileBytes (bass), bassBytes);
    EXPECT_EQ (fileBytes (otherBass), otherBytes);
    EXPECT_EQ (fileBytes (strings), stringsBytes);
}

#endif

TEST (DeletePresets, CancelMovesNothing)
{
    ScriptedDesk desk;
    const auto bass = presetFile (desk.root.folder.getChildFile ("bass.preset"), 9);
    desk.dialogs.planOkCancel (false);
    deletePresets ({ bass.getFullPathName() });
    ASSERT_EQ (desk.dialogs.shown().size(), 1u);
#if JUCE_WINDOWS
    const juce::String bin = "the Recycle Bin"; // as each desktop names it
#else
    const juce::String bin = "the Trash";
#endif
    // A single file is named, without its extension, in a question in the singular.
    EXPECT_EQ (desk.dialogs.shown()[0].message, "Are you sure to delete the preset \"bass\"? It goes to " + bin
                                                    + ", from where the file manager can bring it back.");
    EXPECT_TRUE (bass.existsAsFile());
    // Cancelled, the deletion does not even create the trash folder.
    EXPECT_FALSE (desk.places.trashFolder().exists());
}

#if ! JUCE_WINDOWS
TEST (Trash, AFileThatIsGoneIsNotRecorded)
{
    ScriptedDesk desk;
    EXPECT_FALSE (moveFileToTrash (desk.root.folder.getChildFile ("gone.preset")));
    // No record is written in info for a file that was not moved.
    EXPECT_EQ (desk.places.trashFolder().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0);
}
#endif

//==============================================================================
namespace
{
// The scripted dialogs, also noting the text that each name dialog starts with.
struct NamingDialogs : ScriptedDialogs
{
    // The name is noted before the base class handles the prompt, so offered holds what the dialog
    // started with, not what was typed.
    bool askForName (const juce::String& title, const juce::String& message, juce::String& name) override
    {
        offered.add (name);
        return ScriptedDialogs::askForName (title, message, name);
    }
    juce::StringArray offered;
};

struct NamingDesk
{
    // While it lives, these dialogs are the ones the flows use; the destructor clears the setting
    // so it does not outlive them.
    NamingDesk() { setDialogs (&dialogs); folder.createDirectory(); }
    ~NamingDesk() { setDialogs (nullptr); }

    // Files in the folder, folders too.
    int entries() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }

    ScriptedDesk desk;
    NamingDialogs dialogs;
    // Initialised from desk, so desk must stay declared before this member.
    juce::File folder = desk.root.folder.getChildFile ("presets");
};
} // namespace

TEST (CopyOrRenamePreset, NewNamesGetTheExtensionAndTheFileIsCopiedOrMoved)
{
    struct Case
    {
        bool copy;
        const char* typed;
        const char* expectedName;
    };
    // Spaces around the name are trimmed, and ".preset" is added unless the name already ends in
    // it exactly, in lower case: "Warm.PRESET" becomes "Warm.PRESET.preset", and ".." becomes
    // "...preset".
    for (const auto& c : { Case { true, "warm", "warm.preset" }, Case { false, "warm", "warm.preset" },
                           Case { false, "warm.preset", "warm.preset" }, Case { true, "Warm.PRESET", "Warm.PRESET.preset" },
                           Case { false, "Warm.Preset", "Warm.Preset.preset" }, Case { true, "  warm  ", "warm.preset" },
                           // a name, not a home folder or a path
                           Case { false, "~root", "~root.preset" }, Case { true, "..", "...preset" } })
    {
        SCOPED_TRACE (juce::String (c.copy ? "copy " : "rename ") + c.typed);
        NamingDesk naming;
        const auto source = presetFile (naming.folder.getChildFile ("pad.preset"), 10);
        const auto bytes = fileBytes (source);

        naming.dialogs.planName (c.typed);
        // true copies, false renames.
        copyOrRenamePreset (source.getFullPathName(), c.copy);

        // Offered without its extension, under a prompt that names it.
        EXPECT_EQ (naming.dialogs.offered, juce::StringArray ("pad"));
        ASSERT_EQ (naming.dialogs.shown().size(), 1u);
        EXPECT_EQ (naming.dialogs.shown()[0].title, c.copy ? "Copy preset :" : "Rename preset :");
        EXPECT_EQ (naming.dialogs.shown()[0].message, c.copy ? "Name of the copy of \"pad\":" : "New name of \"pad\":");
        // Not getSiblingFile, which would read "~root" as a home folder.
        EXPECT_EQ (fileBytes (juce::File (naming.folder.getFullPathName() + "/" + c.expectedName)), bytes);
        EXPECT_EQ (source.existsAsFile(), c.copy);
        // A copy leaves two files in the folder, a rename one.
        EXPECT_EQ (naming.entries(), c.copy ? 2 : 1);
    }
}

TEST (CopyOrRenamePreset, CancelChangesNothing)
{
    for (const bool copy : { false, true })
    {
        SCOPED_TRACE (copy ? "copy" : "rename");
        NamingDesk naming;
        const auto source = presetFile (naming.folder.getChildFile ("pad.preset"), 10);
        naming.dialogs.planName ({}); // Cancel, Escape or the close button
        copyOrRenamePreset (source.getFullPathName(), copy);
        EXPECT_EQ (naming.dialogs.shown().size(), 1u);
        EXPECT_TRUE (source.existsAsFile());
        // Neither choice leaves a second entry behind.
        EXPECT_EQ (naming.entries(), 1);
    }
}

TEST (CopyOrRenamePreset, ANameThatIsNoPlainNameIsRefusedAndAskedAgain)
{
    // Shared end of the warning for names with a separator, a control character or more than 200
    // characters; the 201 x's below are one too many.
    const juce::String sentence = "can't be the name of a preset file: use a name without / or \\, control characters "
                                  "or more than 200 characters.";
    struct Case
    {
        juce::String typed, said;
    };
    const Case cases[] {
        { "../elsewhere", "\"../elsewhere\" " + sentence },
        { "sub/pad", "\"sub/pad\" " + sentence },
        { "/tmp/pad", "\"/tmp/pad\" " + sentence },
        { "back\\slash", "\"back\\slash\" " + sentence },
        { "two\nlines", "\"two\nlines\" " + sentence },
        { juce::String::repeatedString ("x", 201), "\"" + juce::String::repeatedString ("x", 201) + "\" " + sentence },
        { "   ", "A preset needs a name: type one." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        NamingDesk naming;
        const auto source = presetFile (naming.folder.getChildFile ("pad.preset"), 10);
        const auto bytes = fileBytes (source);
        // The bad name brings a warning and the prompt again, which the second, empty answer
        // cancels: three dialogs in all.
        naming.dialogs.planName (c.typed);
        naming.dialogs.planName ({});
        copyOrRenamePreset (source.getFullPathName(), false);

        const auto shown = naming.dialogs.shown();
        ASSERT_EQ (shown.size(), 3u);
        EXPECT_EQ (shown[1].kind, DialogKind::message);
        EXPECT_EQ (shown[1].icon, DialogIcon::warning);
        EXPECT_EQ (shown[1].title, "Rename preset :");
        EXPECT_EQ (shown[1].message, c.said);
        // The dialog comes again with the name as it was typed.
        EXPECT_EQ (naming.dialogs.offered, juce::StringArray ("pad", c.typed));
        EXPECT_EQ (fileBytes (source), bytes);
        EXPECT_EQ (naming.entries(), 1);
        // nothing beside the folder either
        EXPECT_EQ (naming.desk.root.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

TEST (CopyOrRenamePreset, AnExistingTargetIsOverwrittenOnlyAfterYes)
{
    NamingDesk naming;
    const auto folder = naming.folder;
    const auto source = presetFile (folder.getChildFile ("pad.preset"), 11);
    const auto taken = presetFile (folder.getChildFile ("taken.preset"), 12);
    const auto sourceBytes = fileBytes (source), takenBytes = fileBytes (taken);

    // No: the name dialog comes again with the text typed before; then a free name.
    naming.dialogs.planName ("taken");
    // Dialogs::no sends the user back to the name prompt.
    naming.dialogs.planYesNoCancel (Dialogs::no);
    naming.dialogs.planName ("free");
    copyOrRenamePreset (source.getFullPathName(), true);
    // The second prompt starts from "taken", the name typed before.
    EXPECT_EQ (naming.dialogs.offered, juce::StringArray ("pad", "taken"));
    EXPECT_EQ (fileBytes (taken), takenBytes);
    EXPECT_EQ (fileBytes (folder.getChildFile ("free.preset")), sourceBytes);

    // Dialog 0 is the name prompt and dialog 1 the overwrite question.
    const auto question = naming.dialogs.shown()[1];
    EXPECT_EQ (question.kind, DialogKind::yesNoCancel);
    EXPECT_EQ (question.icon, DialogIcon::question);
    EXPECT_EQ (question.title, "Overwrite preset :");
    EXPECT_EQ (question.message, "A preset named \"taken\" exists already. Replace it with a copy of \"pad\"? No lets "
                                 "you choose another name.");

    // Cancel: nothing changes.
    naming.dialogs.clear();
    naming.dialogs.planName ("taken");
    naming.dialogs.planYesNoCancel (Dialogs::cancel);
    copyOrRenamePreset (source.getFullPathName(), false);
    // For a rename the question speaks of the renamed preset rather than of a copy.
    EXPECT_EQ (naming.dialogs.shown()[1].message,
               "A preset named \"taken\" exists already. Replace it with \"pad\", renamed? No lets you choose another "
               "name.");
    EXPECT_EQ (fileBytes (source), sourceBytes);
    EXPECT_EQ (fileBytes (taken), takenBytes);

    // Yes: the rename replaces the other file.
    naming.dialogs.planName ("taken");
    naming.dialogs.planYesNoCancel (Dialogs::yes);
    // Yes replaces taken.preset with pad's bytes, and pad.preset is gone.
    copyOrRenamePreset (source.getFullPathName(), false);
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (fileBytes (taken), sourceBytes);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2); // taken and free
}

TEST (CopyOrRenamePreset, ItsOwnNameIsNotAskedAbout)
{
    NamingDesk naming;
    const auto source = presetFile (naming.folder.getChildFile ("pad.preset"), 13);
    const auto bytes = fileBytes (source);

    // Renamed to the name it has: nothing to do, nothing said.
    naming.dialogs.planName ("pad");
    // Renaming to the current name ends after the prompt with nothing changed.
    copyOrRenamePreset (source.getFullPathName(), false);
    EXPECT_EQ (naming.dialogs.shown().size(), 1u);
    EXPECT_EQ (fileBytes (source), bytes);

    // A copy onto itself would be no copy: the user is told and asked again.
    naming.dialogs.clear();
    naming.dialogs.planName ("pad");
    naming.dialogs.planName ({});
    // Three dialogs: the prompt, the refusal and the prompt again, which the empty answer cancels.
    copyOrRenamePreset (source.getFullPathName(), true);
    const auto shown = naming.dialogs.shown();
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[1].message, "A copy needs a name of its own: \"pad\" is the preset it copies.");
    EXPECT_EQ (shown[2].kind, DialogKind::askName);
    EXPECT_EQ (naming.dialogs.countTitled ("Overwrite preset :"), 0);
    EXPECT_EQ (fileBytes (source), bytes);
    EXPECT_EQ (naming.entries(), 1);
}

TEST (CopyOrRenamePreset, AFolderOfThatNameIsRefused)
{
    NamingDesk naming;
    const auto source = presetFile (naming.folder.getChildFile ("pad.preset"), 14);
    const auto folder = naming.folder.getChildFile ("old.preset");
    ASSERT_TRUE (folder.createDirectory());
    naming.dialogs.planName ("old");
    naming.dialogs.planName ({});
    // A folder named old.preset blocks the name: a warning, the prompt again, and both the folder
    // and the source stay.
    copyOrRenamePreset (source.getFullPathName(), false);
    ASSERT_EQ (naming.dialogs.shown().size(), 3u);
    EXPECT_EQ (naming.dialogs.shown()[1].message, "\"old\" is the name of a folder there: choose another name.");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (source.existsAsFile());
}
