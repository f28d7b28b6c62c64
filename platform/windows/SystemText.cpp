// Text from Windows: arguments, environment and file names are UTF-16. Each
// becomes UTF-8 bytes and is checked like text from anywhere else, so an
// unpaired surrogate is refused where a Linux name that is not UTF-8 would be.

#include "platform/StrictText.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace
{
// The reinterpret_cast in bytesOf depends on this: each wchar_t must be read as exactly one UTF-16
// unit, and the build stops if it is not.
static_assert (sizeof (wchar_t) == sizeof (char16_t), "Windows' wide characters are UTF-16 units");

// Takes `count` units without a terminator and hands them, as char16_t, to utf8BytesFromUtf16.
std::string bytesOf (const wchar_t* text, size_t count)
{
    return utf8BytesFromUtf16 (reinterpret_cast<const char16_t*> (text), count);
}
} // namespace

std::vector<std::string> programArguments (int argc, const char* const* argv)
{
    int count = 0;
    std::vector<std::string> arguments;
    // The wide command line wins over argv whenever CommandLineToArgvW parses it. argc and argv
    // are only read when that parse returns null.
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            arguments.push_back (bytesOf (wide[i], wcslen (wide[i])));
        // The whole array from CommandLineToArgvW is one allocation, released with LocalFree. This
        // happens only after every argument has been copied into `arguments`.
        LocalFree (wide);
        return arguments;
    }
    for (int i = 0; i < argc; ++i) // no wide command line to be had: argv as it is
        arguments.emplace_back (argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

std::optional<std::string> environmentBytes (const char* name)
{
    std::wstring wideName;
    for (const char* p = name; *p != 0; ++p)
        wideName += (wchar_t) (unsigned char) *p; // our variable names are ASCII
    // With no buffer, the call returns the size needed including the terminating null. It returns
    // zero when the variable is absent.
    const DWORD needed = GetEnvironmentVariableW (wideName.c_str(), nullptr, 0);
    if (needed == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string> (std::string());
    std::wstring value (needed, L'\0');
    const DWORD length = GetEnvironmentVariableW (wideName.c_str(), value.data(), needed);
    // On success the second call returns the length without the null, so it is below `needed`. If
    // the value grew in between, the call returns a larger required size instead.
    if (length >= needed)
        return std::nullopt; // changed between the two calls
    return bytesOf (value.data(), length);
}

std::vector<const char*> environmentVariablesReadByJuce()
{
    return { "TEMP", "TMP", "USERPROFILE", "APPDATA", "LOCALAPPDATA", "PROGRAMDATA" };
}

// A folder that cannot be searched gives an empty listing with a zero count. A name that fails
// textFromOutside is counted before the directory and suffix tests, so a folder with such a name
// is counted too.
FolderListing listFiles (const juce::File& folder, const juce::String& suffix)
{
    FolderListing listing;
    const auto pattern = folder.getFullPathName() + "\\*";
    WIN32_FIND_DATAW entry {};
    const HANDLE search = FindFirstFileW (pattern.toWideCharPointer(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return listing;
    do
    {
        const auto bytes = bytesOf (entry.cFileName, wcslen (entry.cFileName));
        const auto name = textFromOutside (bytes);
        if (! name)
        {
            ++listing.namesNotText;
            // In a do-while, continue jumps to the condition, so FindNextFileW still moves on to
            // the next entry.
            continue;
        }
        if (*name == "." || *name == ".." || ! name->endsWith (suffix)
            || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        listing.files.add (folder.getChildFile (*name));
    } while (FindNextFileW (search, &entry));
    FindClose (search);
    return listing;
}

juce::String systemErrorText (int error)
{
    char buffer[256] {};
    // On failure, and when the text is refused, the result is "error " and the number, for example
    // "error 13".
    if (strerror_s (buffer, sizeof (buffer), error) != 0)
        return "error " + juce::String (error);
    const auto text = textFromOutside (buffer, std::strlen (buffer));
    return text ? *text : "error " + juce::String (error);
}

juce::String windowsErrorText (unsigned long error)
{
    wchar_t* words = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // into `words`, which is why the pointer's address is passed. The returned length excludes the
    // terminator.
    const DWORD length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                             | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, error, 0, reinterpret_cast<wchar_t*> (&words), 0, nullptr);
    std::optional<juce::String> text;
    if (length > 0 && words != nullptr)
        text = textFromOutside (bytesOf (words, length));
    LocalFree (words);
    if (! text)
        return "error " + juce::String ((juce::int64) error);
    const auto trimmed = text->trim();
    // Trims the surrounding white space and a single final period, as in "Access is denied.\r\n"
    // becoming "Access is denied".
    return trimmed.endsWithChar ('.') ? trimmed.dropLastCharacters (1) : trimmed;
}
