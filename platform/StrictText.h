#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Text from outside the program (environment, command line, files, file
// names, sockets, MIDI port names) becomes a juce::String only through here.
// JUCE sizes its copy of UTF-8 for the text as it decodes it but copies the
// raw bytes, so an overlong form would overrun the heap; its own check lets
// overlong forms through.

// What JUCE's reading of UTF-8 puts in place of each sequence that is not
// strict UTF-8 (a name read from the disk, an environment variable, a pipe).
inline constexpr juce::juce_wchar replacementCharacter = 0xfffd;

// True when the bytes are strict UTF-8: every sequence of the shortest form,
// no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF, none cut short.
bool isStrictUtf8 (const char* bytes, size_t size);

// The text of the bytes, or nothing when they are not strict UTF-8 or hold a
// NUL (which a juce::String cannot keep).
std::optional<juce::String> textFromOutside (const char* bytes, size_t size);
std::optional<juce::String> textFromOutside (const std::string& bytes);

// The bytes of UTF-16 text (Windows' names, arguments and environment) in
// UTF-8. An unpaired surrogate is written as the three bytes it would take,
// which isStrictUtf8 refuses: such text then goes through textFromOutside
// like any other and is refused there.
std::string utf8BytesFromUtf16 (const char16_t* units, size_t count);

// The program's arguments, its own name first, as bytes meant to be UTF-8:
// on Windows from the wide command line (argv holds them in the ANSI code
// page, which cannot spell every name), elsewhere argv's own bytes.
std::vector<std::string> programArguments (int argc, const char* const* argv);

// The bytes of an environment variable (on Windows: of its wide value, as
// above), or nothing when it is not set.
std::optional<std::string> environmentBytes (const char* name);

// The number (from 1) of the first command-line argument that is not text,
// or 0 when all are. JUCE reads the arguments as UTF-8, so a program checks
// them before JUCE sees them.
int firstArgumentNotText (int argc, const char* const* argv);

// The name of the first environment variable that JUCE reads by itself (on
// Linux the home and temporary folders, the user's name and language, the
// font and data folders, the proxy, the desktop; on Windows the temporary
// folders and the user's profile) whose value is not strict UTF-8, or null
// when all are text.
const char* firstEnvironmentVariableNotText();

// Those variables on this system.
std::vector<const char*> environmentVariablesReadByJuce();

// What a program checks before JUCE starts: its arguments (programArguments)
// and the variables above. Names the first that is not text ("argument 2", "the environment
// variable HOME"), or is empty when all are.
std::string startupTextNotUtf8 (int argc, const char* const* argv);

// The files of a folder whose names end in `suffix` (case-sensitive), read
// without JUCE's folder iterator, which turns every name into a juce::String
// unchecked: names that are not strict UTF-8 are left out and counted.
struct FolderListing
{
    juce::Array<juce::File> files;
    int namesNotText = 0;
};
FolderListing listFiles (const juce::File& folder, const juce::String& suffix);

// A number as a user writes one: decimal digits only, leading zeros allowed
// ("2", "02" and "0002" are all 2, as a decimal number is read anywhere).
// Nothing for an empty text, a sign, a space or any other character, or more
// than nine digits after the leading zeros.
std::optional<int> decimalNumber (const juce::String& text);

// The operating system's words for an error number (strerror), checked as
// text from outside; "error N" when they are not text.
juce::String systemErrorText (int error);

#if JUCE_WINDOWS
// Windows' words for one of its error codes (GetLastError), checked the same
// way, without their closing full stop; "error N" when there are none.
juce::String windowsErrorText (unsigned long error);
#endif
