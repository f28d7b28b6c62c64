// Checked file reading on Windows: what Windows has in place of Linux's
// special files (devices by name, named pipes, files held open without
// sharing) is refused without being opened, and writes go through a
// temporary file.

#include "platform/CheckedFile.h"
#include "platform/StrictText.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
// Every case is checked against this kind; its name and its 200-byte limit appear in the expected
// sentences below.
const FileKind presetKind { "preset file", 200 };

// Creates a fresh folder under the temporary directory, named with the first eight characters of a
// new Uuid. Anything already at that path is deleted first, and the whole folder goes when the
// test ends.
struct Folder
{
    Folder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("checked-file-" + juce::Uuid().toString().substring (0, 8));
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~Folder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }
    // Every name in the folder, a temporary file's too.
    juce::StringArray names() const
    {
        // Listing with an empty pattern and sorting case-insensitively lets a test compare the
        // whole folder with a fixed list, so a leftover temporary file shows up as an extra name.
        juce::StringArray found;
        for (const auto& f : listFiles (folder, "").files)
            found.add (f.getFileName());
        found.sort (true);
        return found;
    }

    juce::File folder;
};

// Copies the characters without the terminating NUL, matching what a file written with that text
// holds.
juce::MemoryBlock bytes (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); }

// Closes the wrapped handle when it leaves scope, so an ASSERT that returns early does not keep a
// file or pipe open.
struct OwnedHandle
{
    explicit OwnedHandle (HANDLE h) : handle (h) {}
    ~OwnedHandle() { CloseHandle (handle); }
    HANDLE handle;
};
} // namespace

TEST (CheckedFileOnWindows, EachKindOfFileIsReadOrRefusedWithItsOwnSentence)
{
    Folder f;
    const auto path = [&] (const char* name) { return f.file (name).getFullPathName(); };
    ASSERT_TRUE (f.file ("good.preset").replaceWithText ("twelve bytes"));
    ASSERT_TRUE (f.file ("empty.preset").create());
    // The 200-byte file sits exactly at presetKind's limit and must be read; the 201-byte file
    // below is one byte over and must be refused.
    ASSERT_TRUE (f.file ("exactly.preset").replaceWithData (std::string (200, 'x').data(), 200));
    ASSERT_TRUE (f.file ("one over.preset").replaceWithData (std::string (201, 'x').data(), 201));
    {
        // 300 MB that take no room on the disk.
        const OwnedHandle h (CreateFileW (path ("large.preset").toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE (h.handle, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size {};
        size.QuadPart = 300LL * 1024 * 1024;
        // Moving the pointer to 300 MiB and setting the end of file there makes the file that long
        // without writing to it. The handle closes at the end of the block, and the file must then
        // be refused as too large.
        ASSERT_TRUE (SetFilePointerEx (h.handle, size, nullptr, FILE_BEGIN) && SetEndOfFile (h.handle));
    }
    ASSERT_TRUE (f.file ("folder.preset").createDirectory());
    ASSERT_TRUE (f.file ("held.preset").replaceWithText ("held open"));
    // Another program holds it open and shares it with no one.
    const OwnedHandle held (CreateFileW (path ("held.preset").toWideCharPointer(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Share mode 0 makes every other open of held.preset fail with a sharing violation while this
    // handle lives, which the held case expects.
    ASSERT_NE (held.handle, INVALID_HANDLE_VALUE);

    // A pipe whose server waits for a client: reading it must not connect.
    const juce::String pipePath = "\\\\.\\pipe\\quarzwell-checked-" + juce::Uuid().toString().substring (0, 8);
    // Creates one inbound, overlapped instance; the overlapped flag lets ConnectNamedPipe below
    // return at once instead of blocking the test.
    const OwnedHandle server (CreateNamedPipeW (pipePath.toWideCharPointer(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                                PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr));
    ASSERT_NE (server.handle, INVALID_HANDLE_VALUE);
    OVERLAPPED connecting {};
    const OwnedHandle connected (CreateEventW (nullptr, TRUE, FALSE, nullptr));
    connecting.hEvent = connected.handle;
    // An overlapped connect with no client yet fails with ERROR_IO_PENDING. The event is signalled
    // only if a client connects, which the check after the table looks for.
    ASSERT_FALSE (ConnectNamedPipe (server.handle, &connecting));
    ASSERT_EQ (GetLastError(), (DWORD) ERROR_IO_PENDING);

    const juce::String device = "a device or a named pipe";
    const auto pipeName = pipePath.fromFirstOccurrenceOf ("\\\\.\\", false, false); // pipe\<name>
    // NUL and con.preset are reserved device names on Windows even with an extension or inside a
    // folder. A path below a regular file counts as missing.
    const struct
    {
        juce::File file;
        FileProblem problem;
        juce::String sentence; // empty: read
        juce::MemoryBlock content;
    } cases[] = {
        { f.file ("good.preset"), FileProblem::none, {}, bytes ("twelve bytes") },
        { f.file ("empty.preset"), FileProblem::none, {}, {} },
        { f.file ("exactly.preset"), FileProblem::none, {}, juce::MemoryBlock (std::string (200, 'x').data(), 200) },
        { f.file ("one over.preset"), FileProblem::tooLarge,
          path ("one over.preset") + " is too large for a preset file: a preset file holds at most 200 bytes.", {} },
        { f.file ("large.preset"), FileProblem::tooLarge,
          path ("large.preset") + " is too large for a preset file: a preset file holds at most 200 bytes.", {} },
        { juce::File ("\\\\?\\" + pipeName), FileProblem::notAFile,
          "\\\\?\\" + pipeName + " is " + device + ", not a preset file.", {} },
        { f.file ("NUL"), FileProblem::notAFile, path ("NUL") + " is " + device + ", not a preset file.", {} },
        { f.file ("con.preset"), FileProblem::notAFile, path ("con.preset") + " is " + device + ", not a preset file.", {} },
        { f.file ("folder.preset"), FileProblem::notAFile, path ("folder.preset") + " is a folder, not a preset file.", {} },
        { f.file ("held.preset"), FileProblem::unreadable,
          path ("held.preset") + " can't be read: " + windowsErrorText (ERROR_SHARING_VIOLATION) + ".", {} },
        { f.file ("missing.preset"), FileProblem::missing, "There is no file " + path ("missing.preset") + ".", {} },
        { f.file ("good.preset").getChildFile ("inside"), FileProblem::missing,
          "There is no file " + path ("good.preset") + "\\inside.", {} },
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE puts the path into every failure message, so a broken case can be told
        // apart from the others.
        SCOPED_TRACE (c.file.getFullPathName());
        const auto result = readCheckedFile (c.file, presetKind);
        EXPECT_EQ (result.problem, c.problem);
        EXPECT_EQ (result.sentence, c.sentence);
        // A case with a sentence is a refusal and must return no bytes. A case without one must
        // return exactly the file's content, including the empty file's zero bytes.
        if (c.sentence.isEmpty())
            EXPECT_EQ (result.bytes, c.content);
        else
            EXPECT_EQ (result.bytes.getSize(), 0u);
    }
    // JUCE reads "\\.\pipe\<name>" as a share of a computer named "pipe":
    // refused all the same, by the network's answer.
    const auto shared = readCheckedFile (juce::File (pipePath), presetKind);
    // Only the start of the sentence is checked, because the rest is whatever the network reports.
    EXPECT_FALSE (shared.wasRead());
    EXPECT_TRUE (shared.sentence.startsWith (juce::File (pipePath).getFullPathName())) << shared.sentence;
    // A zero timeout only samples the event: if it is still unsignalled, no read above connected
    // to the server.
    EXPECT_EQ (WaitForSingleObject (connected.handle, 0), (DWORD) WAIT_TIMEOUT) << "the pipe's server was connected to";
    // The connect is still pending; cancelling it before the handles close ends the overlapped
    // operation that uses the event.
    CancelIo (server.handle);
}

TEST (CheckedFileOnWindows, ACopyIsWholeOrNothingAndLeavesNoTemporaryFile)
{
    Folder f;
    const auto imported = f.file ("imported.preset");
    ASSERT_TRUE (f.file ("good.preset").replaceWithText ("twelve bytes"));
    juce::String error;

    // After a first copy the folder holds exactly the source and the destination, so no temporary
    // file was left.
    ASSERT_TRUE (copyCheckedFile (f.file ("good.preset"), presetKind, imported, error)) << error;
    EXPECT_EQ (imported.loadFileAsString(), "twelve bytes");
    EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset" }));

    // A file refused leaves the destination as it was.
    EXPECT_FALSE (copyCheckedFile (f.file ("NUL"), presetKind, imported, error));
    EXPECT_EQ (imported.loadFileAsString(), "twelve bytes");

    // A destination that can't be written: nothing is left behind.
    const auto nowhere = f.file ("no such folder").getChildFile ("imported.preset");
    EXPECT_FALSE (copyCheckedFile (f.file ("good.preset"), presetKind, nowhere, error));
    // The sentence names the destination rather than its missing folder and ends with Windows'
    // text for ERROR_PATH_NOT_FOUND.
    EXPECT_EQ (error, nowhere.getFullPathName() + " can't be written: " + windowsErrorText (ERROR_PATH_NOT_FOUND) + ".");

    // While another program reads the old file, a copy over it replaces it
    // whole or, where Windows keeps an open file's name, leaves it whole and says so.
    ASSERT_TRUE (f.file ("longer.preset").replaceWithText ("a longer preset than before"));
    {
        // Full sharing, delete included, leaves Windows free to replace the file while it is open.
        // If the copy is refused anyway, the old text and the three names must be unchanged.
        const OwnedHandle reader (CreateFileW (imported.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE (reader.handle, INVALID_HANDLE_VALUE);
        if (! copyCheckedFile (f.file ("longer.preset"), presetKind, imported, error))
        {
            EXPECT_TRUE (error.startsWith (imported.getFullPathName() + " can't be written: ")) << error;
            EXPECT_EQ (imported.loadFileAsString(), "twelve bytes");
            EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset", "longer.preset" }));
        }
    }
    // With the reader closed, the copy must succeed, and the folder again holds only its three
    // files.
    ASSERT_TRUE (copyCheckedFile (f.file ("longer.preset"), presetKind, imported, error)) << error;
    EXPECT_EQ (imported.loadFileAsString(), "a longer preset than before");
    EXPECT_EQ (f.names(), juce::StringArray ({ "good.preset", "imported.preset", "longer.preset" }));
}
