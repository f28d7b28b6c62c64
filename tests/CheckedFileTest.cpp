/*
 * Tests readCheckedFile and copyCheckedFile against a FileKind that bounds a file's size in bytes.
 * Each odd kind of path must be read, or refused with its exact FileProblem and sentence, and a
 * refused read hands back no bytes. Folder gives each test a fresh folder under the temp directory
 * and lists what it holds. readWithin runs each read on a thread of its own with a 30-second
 * bound, so a read stuck on a pipe fails its row instead of hanging the suite. Copies must replace
 * their destination whole and leave no stray entry beside it.
 */
#include "OtherUser.h"

#include "platform/CheckedFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The bound of 200 is what the exactly and one-over rows sit on: 200 bytes are read, 201 are
// refused.
const FileKind presetKind { "preset file", 200 };

// A folder that the user nobody may enter too (for the row read as nobody).
struct Folder
{
    Folder()
    {
        // The process id in the name keeps two test processes apart; deleting first clears
        // anything left by an earlier process with the same id.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("checked-file-" + juce::String ((int) getpid()));
        folder.deleteRecursively();
        folder.createDirectory();
        // chmod sets the bits exactly, whatever the umask left on the new folder.
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }
    ~Folder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }
    juce::StringArray names() const
    {
        // Hidden ones too: a temporary file would be one.
        juce::StringArray found;
        // Not recursive, and links are listed as entries without being followed.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            found.add (entry.getFile().getFileName());
        // Sorted, so the tests can compare against literals in ascending order, whatever order the
        // directory yields.
        found.sort (true);
        return found;
    }

    juce::File folder;
};

// The read, on a thread of its own (as the user nobody when asked): one that
// blocks is reported, and a pipe it blocks on is opened for writing so that
// the test ends.
CheckedFile readWithin (const juce::File& file, const FileKind& kind, bool asNobody)
{
    // The lambda captures file and kind by reference, so every return path below waits in get()
    // before those references go out of scope.
    auto reading = std::async (std::launch::async, [&] {
        // Emplaced on the reading thread itself, so only that thread reads as nobody, and only
        // until the lambda returns.
        std::optional<other_user::ScopedFileAccess> access;
        if (asNobody)
            access.emplace();
        return readCheckedFile (file, kind);
    });
    if (reading.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the read of " << file.getFullPathName() << " blocked";
        // With O_NONBLOCK this open returns at once. It succeeds only once the reader holds the
        // pipe open, and a reader waiting in its own open is then let through.
        const int writer = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        auto result = reading.get();
        close (writer);
        return result;
    }
    return reading.get();
}

juce::MemoryBlock bytes (const char* text)
{
    // strlen keeps the terminating zero out of the block: "twelve bytes" gives a size of 12.
    return juce::MemoryBlock (text, std::strlen (text));
}
// MemoryBlock's own comparison hands memcmp a null pointer when both are empty.
std::string asBytes (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (CheckedFile, EachKindOfFileIsReadOrRefusedWithItsOwnSentence)
{
    Folder f;
    const auto path = [&] (const char* name) { return f.file (name).getFullPathName(); };
    ASSERT_TRUE (f.file ("good.preset").replaceWithText ("twelve bytes"));
    ASSERT_TRUE (f.file ("empty.preset").create());
    ASSERT_TRUE (f.file ("exactly.preset").replaceWithData (std::string (200, 'x').data(), 200));
    ASSERT_TRUE (f.file ("one over.preset").replaceWithData (std::string (201, 'x').data(), 201));
    {
        // 300 MB that take no room on the disk.
        const int fd = open (path ("sparse.preset").toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        // This gives 314572800 bytes (it fits in int), so the row checks refusal by size without
        // writing that much.
        ASSERT_EQ (ftruncate (fd, 300 * 1024 * 1024), 0);
        close (fd);
    }
    ASSERT_EQ (mkfifo (path ("pipe.preset").toRawUTF8(), 0644), 0);
    ASSERT_TRUE (f.file ("folder.preset").createDirectory());
    // Two relative links that name each other, so resolving either one never ends.
    ASSERT_EQ (symlink ("loop b", path ("loop a").toRawUTF8()), 0);
    ASSERT_EQ (symlink ("loop a", path ("loop b").toRawUTF8()), 0);
    ASSERT_TRUE (f.file ("locked.preset").replaceWithText ("secret"));
    // Mode 0 denies reading to everyone but root, hence the root check below.
    ASSERT_EQ (chmod (path ("locked.preset").toRawUTF8(), 0), 0);

    // As root, permission bits stop no read: the locked row is read as the
    // user nobody (the file-system user id of the reading thread).
    const bool root = geteuid() == 0;

    // A row whose sentence is empty must be read with exactly `content`; any other row must come
    // back with that sentence and no bytes.
    const struct
    {
        juce::String path;
        FileProblem problem;
        juce::String sentence; // empty: read
        juce::MemoryBlock content;
        // True only on the locked row, and only when the test runs as root.
        bool readAsAnotherUser = false;
    } cases[] = {
        { path ("good.preset"), FileProblem::none, {}, bytes ("twelve bytes") },
        { path ("empty.preset"), FileProblem::none, {}, {} },
        { path ("exactly.preset"), FileProblem::none, {}, juce::MemoryBlock (std::string (200, 'x').data(), 200) },
        { path ("one over.preset"), FileProblem::tooLarge,
          path ("one over.preset") + " is too large for a preset file: a preset file holds at most 200 bytes." },
        { path ("sparse.preset"), FileProblem::tooLarge,
          path ("sparse.preset") + " is too large for a preset file: a preset file holds at most 200 bytes." },
        { path ("pipe.preset"), FileProblem::notAFile, path ("pipe.preset") + " is a named pipe (FIFO), not a preset file." },
        { "/dev/zero", FileProblem::notAFile, "/dev/zero is a character device, not a preset file." },
        { "/dev/null", FileProblem::notAFile, "/dev/null is a character device, not a preset file." },
        { path ("folder.preset"), FileProblem::notAFile, path ("folder.preset") + " is a folder, not a preset file." },
        { path ("loop a"), FileProblem::symlinkLoop, path ("loop a") + " can't be read: its symbolic links go round in a loop." },
        { path ("locked.preset"), FileProblem::notPermitted, "You have no permission to read " + path ("locked.preset") + ".",
          {}, root },
        { path ("missing.preset"), FileProblem::missing, "There is no file " + path ("missing.preset") + "." },
        { path ("good.preset/inside"), FileProblem::missing, "There is no file " + path ("good.preset/inside") + "." },
    };
    for (const auto& c : cases)
    {
        // Names the row's path in any failure inside this iteration.
        SCOPED_TRACE (c.path);
        const auto result = readWithin (juce::File (c.path), presetKind, c.readAsAnotherUser);
        EXPECT_EQ (result.problem, c.problem);
        EXPECT_EQ (result.sentence, c.sentence);
        // Compared as std::string so a mismatch prints both contents.
        if (c.sentence.isEmpty())
            EXPECT_EQ (asBytes (result.bytes), asBytes (c.content));
        else
            EXPECT_EQ (result.bytes.getSize(), 0u);
    }
}

TEST (CheckedFile, WhatIsReadIsCountedNotWhatTheFileSystemReports)
{
    // The kernel's files report a size of 0 and hold more.
    const juce::File status ("/proc/self/status");
    struct stat reported {};
    ASSERT_EQ (stat ("/proc/self/status", &reported), 0);
    // Guards the premise: the test shows the difference only while the reported size is 0.
    ASSERT_EQ (reported.st_size, 0);

    // 1 << 20 is 1048576 bytes, ample for this file. The bound of 16 below is less than it holds,
    // so only counting the bytes actually read can refuse it.
    const auto whole = readCheckedFile (status, { "status file", 1 << 20 });
    ASSERT_TRUE (whole.wasRead()) << whole.sentence;
    EXPECT_TRUE (whole.bytes.toString().startsWith ("Name:"));

    const auto bounded = readCheckedFile (status, { "status file", 16 });
    EXPECT_EQ (bounded.problem, FileProblem::tooLarge);
    EXPECT_EQ (bounded.sentence, "/proc/self/status is too large for a status file: a status file holds at most 16 bytes.");
}

TEST (CheckedFile, ACopyIsWholeOrNothingAndLeavesNoTemporaryFile)
{
    Folder f;
    const auto imported = f.file ("imported.preset");
    ASSERT_TRUE (f.file ("good.preset").replaceWithText ("twelve bytes"));
    juce::String error;

    ASSERT_TRUE (copyCheckedFile (f.file ("good.preset"), presetKind, imported, error)) << error;
    EXPECT_EQ (imported.loadFileAsString(), "twelve bytes");
    // Only the two named files: the copy left no temporary file beside them.
    EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset" }));

    // A file refused leaves the destination as it was.
    ASSERT_EQ (mkfifo (f.file ("pipe.preset").getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (copyCheckedFile (f.file ("pipe.preset"), presetKind, imported, error));
    EXPECT_EQ (error, f.file ("pipe.preset").getFullPathName() + " is a named pipe (FIFO), not a preset file.");
    // An endless device is refused too, and the destination still holds the same 12 bytes.
    EXPECT_FALSE (copyCheckedFile (juce::File ("/dev/zero"), presetKind, imported, error));
    EXPECT_EQ (imported.loadFileAsString(), "twelve bytes");

    // A destination that can't be written: nothing is left behind.
    const auto nowhere = f.file ("no such folder").getChildFile ("imported.preset");
    EXPECT_FALSE (copyCheckedFile (f.file ("good.preset"), presetKind, nowhere, error));
    // The sentence ends with the system's text for the failed create.
    EXPECT_EQ (error, nowhere.getFullPathName() + " can't be written: No such file or directory.");
    // Nothing was left behind, not even a temporary file.
    EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset", "pipe.preset" }));

    // A copy over an older file replaces it whole.
    ASSERT_TRUE (f.file ("longer.preset").replaceWithText ("a longer preset than before"));
    ASSERT_TRUE (copyCheckedFile (f.file ("longer.preset"), presetKind, imported, error)) << error;
    // The longer content replaces the old one whole.
    EXPECT_EQ (imported.loadFileAsString(), "a longer preset than before");
    EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset", "longer.preset", "pipe.preset" }));
}
