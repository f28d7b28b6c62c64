#include "platform/CheckedFile.h"

#include "platform/StrictText.h"

#include <windows.h>

namespace
{
FileProblem problemOf (DWORD error)
{
    switch (error)
    {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DIRECTORY: // a file where a folder of the path should be
            return FileProblem::missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return FileProblem::notPermitted;
        case ERROR_CANT_RESOLVE_FILENAME: return FileProblem::symlinkLoop;
        default: return FileProblem::unreadable;
    }
}

CheckedFile refusal (FileProblem problem, const juce::File& file, const FileKind& kind, const juce::String& what)
{
    CheckedFile result;
    result.problem = problem;
    result.sentence = describeFileProblem (problem, file, kind, what);
    return result;
}

CheckedFile refusalForError (DWORD error, const juce::File& file, const FileKind& kind)
{
    return refusal (problemOf (error), file, kind, windowsErrorText (error));
}

// The names that Windows takes for a device in any folder ("NUL", "com1.txt"):
// opening one would open the device.
bool namesADevice (const juce::String& fileName)
{
    const auto base = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$" };
    if (devices.contains (base))
        return true;
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"))
           && juce::String ("0123456789").containsChar (base.getLastCharacter());
}

// A path in Windows' device namespace ("\\.\pipe\name", "\\?\GLOBALROOT\..."),
// other than the long forms of a drive's or a share's path.
bool inDeviceNamespace (const juce::String& path)
{
    if (! (path.startsWith ("\\\\.\\") || path.startsWith ("\\\\?\\")))
        return false;
    const auto rest = path.substring (4);
    const bool drivePath = rest.length() >= 3 && juce::CharacterFunctions::isLetter (rest[0]) && rest[1] == ':'
                           && rest[2] == '\\';
    return path.startsWith ("\\\\.\\") || ! (drivePath || rest.startsWithIgnoreCase ("UNC\\"));
}

struct OwnedHandle
{
    explicit OwnedHandle (HANDLE h) : handle (h) {}
    ~OwnedHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
    }
    OwnedHandle (const OwnedHandle&) = delete;
    OwnedHandle& operator= (const OwnedHandle&) = delete;
    HANDLE handle;
};
} // namespace

CheckedFile readCheckedFile (const juce::File& file, const FileKind& kind)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return refusal (FileProblem::missing, file, kind, {});

    // Devices and pipes are told by their names, so that none is opened at
    // all (opening a pipe connects to its server, opening a device may do
    // something); the handle's own look below is the one that counts.
    if (inDeviceNamespace (path) || namesADevice (file.getFileName()))
        return refusal (FileProblem::notAFile, file, kind, "a device or a named pipe");
    const DWORD attributes = GetFileAttributesW (path.toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refusalForError (GetLastError(), file, kind);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refusal (FileProblem::notAFile, file, kind, "a folder");

    // Others may go on reading, writing or deleting it: what is read is
    // checked by its content, and the program never locks a user's file.
    const OwnedHandle h (CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (h.handle == INVALID_HANDLE_VALUE)
        return refusalForError (GetLastError(), file, kind);
    if (GetFileType (h.handle) != FILE_TYPE_DISK)
        return refusal (FileProblem::notAFile, file, kind, "a device or a named pipe");
    BY_HANDLE_FILE_INFORMATION information {};
    if (! GetFileInformationByHandle (h.handle, &information))
        return refusalForError (GetLastError(), file, kind);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refusal (FileProblem::notAFile, file, kind, "a folder");

    // The bytes read are counted, one past the bound at most: a file that
    // grows while it is read is too large as well.
    CheckedFile result;
    const size_t most = kind.maxBytes;
    const auto reported = ((ULONGLONG) information.nFileSizeHigh << 32) | information.nFileSizeLow;
    result.bytes.setSize ((size_t) std::min<ULONGLONG> (reported, most) + 1);
    size_t got = 0;
    for (;;)
    {
        if (got == result.bytes.getSize())
            result.bytes.setSize (std::min (got * 2 + 4096, most + 1));
        const auto wanted = (DWORD) std::min<size_t> (result.bytes.getSize() - got, 1u << 30);
        DWORD n = 0;
        if (! ReadFile (h.handle, static_cast<char*> (result.bytes.getData()) + got, wanted, &n, nullptr))
            return refusalForError (GetLastError(), file, kind);
        if (n == 0)
            break;
        got += n;
        if (got > most)
            return refusal (FileProblem::tooLarge, file, kind, {});
    }
    result.bytes.setSize (got);
    return result;
}

bool writeWholeFile (const juce::File& destination, const juce::MemoryBlock& bytes, juce::String& error)
{
    const auto path = destination.getFullPathName();
    auto fail = [&] (DWORD e) {
        error = path + " can't be written: " + windowsErrorText (e) + ".";
        return false;
    };
    // A name of its own beside the destination, so that the rename stays on one disk.
    juce::String temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt)
    {
        temporary = destination.getParentDirectory().getChildFile (
                                                        "." + destination.getFileName() + "."
                                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
                        .getFullPathName();
        h = CreateFileW (temporary.toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail (GetLastError());
    }
    if (h == INVALID_HANDLE_VALUE)
        return fail (ERROR_FILE_EXISTS);

    DWORD e = 0;
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t done = 0; e == 0 && done < bytes.getSize();)
    {
        DWORD n = 0;
        const auto chunk = (DWORD) std::min<size_t> (bytes.getSize() - done, 1u << 30);
        if (! WriteFile (h, data + done, chunk, &n, nullptr))
            e = GetLastError();
        else if (n == 0)
            e = ERROR_WRITE_FAULT;
        done += n;
    }
    // On the disk before it takes the destination's name.
    if (e == 0 && ! FlushFileBuffers (h))
        e = GetLastError();
    if (! CloseHandle (h) && e == 0)
        e = GetLastError();
    if (e == 0
        && ! MoveFileExW (temporary.toWideCharPointer(), path.toWideCharPointer(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        e = GetLastError();
    if (e != 0)
    {
        DeleteFileW (temporary.toWideCharPointer());
        return fail (e);
    }
    return true;
}
