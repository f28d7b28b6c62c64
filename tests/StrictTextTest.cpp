/*
 * Tests the checks that text from outside the program passes before it becomes a juce::String:
 * command-line arguments, environment variables, file names, MIDI port names and numbers a user
 * types. isStrictUtf8 is the byte-level rule, and textFromOutside applies it and also refuses NUL.
 * firstArgumentNotText and startupTextNotUtf8 apply it to argv and the environment.
 * utf8BytesFromUtf16 converts Windows' UTF-16 so that an unpaired surrogate gives bytes the strict
 * rule refuses. Platform branches choose the Windows or POSIX form wherever the system hands text
 * over differently.
 */
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
#include <windows.h>
#endif

#include <cstdio>
#include <optional>
#include <string>

namespace
{
// The overlong form of U+03D1 (E0 8F 91) nine times: JUCE's own check lets it
// through, and JUCE's copy of it overran the heap.
std::string overlongRun()
{
    // Nine repeats make a 27-byte run.
    std::string bytes;
    for (int i = 0; i < 9; ++i)
        bytes += "\xe0\x8f\x91";
    return bytes;
}
} // namespace

TEST (StrictText, TellsStrictUtf8FromEverythingElse)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool strict;
    };
    // The valid cases sit on the first and last code point of each sequence length and just
    // outside the surrogate block. The invalid ones sit just past those limits, so an off-by-one
    // in any range check flips a case.
    const Case cases[] {
        { "empty", "", true },
        { "ASCII", "receive-channel=3", true },
        { "two, three and four bytes", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true },
        { "the edges of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        { "just below and above the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "overlong two bytes (C0 AF, a slash)", "\xc0\xaf", false },
        { "overlong two bytes (C1 BF)", "\xc1\xbf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "overlong three bytes, the reproducer", overlongRun(), false },
        { "overlong four bytes", "\xf0\x8f\xbf\xbf", false },
        { "first surrogate", "\xed\xa0\x80", false },
        { "last surrogate", "\xed\xbf\xbf", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lead byte that never leads", "\xf5\x80\x80\x80", false },
        { "FF", "a\xff", false },
        { "a lone continuation byte", "a\x80z", false },
        { "cut short at the end", "ok\xe2\x82", false },
        { "cut short by an ASCII byte", "\xe2\x82z", false },
        { "overlong behind valid text", "caf\xc3\xa9\xc0\x80", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.strict) << c.what;
}

TEST (StrictText, GivesTextOnlyForStrictUtf8WithoutNul)
{
    const auto text = textFromOutside (std::string ("cordes \xc3\xa9t\xc3\xa9"));
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, juce::String (juce::CharPointer_UTF8 ("cordes \xc3\xa9t\xc3\xa9")));
    // Ten characters from twelve bytes: each two-byte sequence became one character.
    EXPECT_EQ (text->length(), 10);

    EXPECT_FALSE (textFromOutside (overlongRun()).has_value());
    // The length argument keeps the NUL; the const char* constructor alone would stop before it.
    EXPECT_FALSE (textFromOutside (std::string ("a\0b", 3)).has_value());
    // An empty string is valid text, not a refusal.
    ASSERT_TRUE (textFromOutside (std::string()).has_value());
    EXPECT_TRUE (textFromOutside (std::string())->isEmpty());
}

TEST (StrictText, FindsTheFirstArgumentThatIsNotText)
{
    const auto overlong = overlongRun();
    const char* good[] { "quarzwell", "restore", "r\xc3\xa9glages.txt" };
    const char* bad[] { "quarzwell", "restore", overlong.c_str(), "\xff" };
    // The program's own name is not an argument.
    const char* badName[] { "\xff", "list" };
    // Returns the index of the first argument that is not text, and 0 when there is none. 0 can
    // mean that because argv[0] is never checked.
    EXPECT_EQ (firstArgumentNotText (3, good), 0);
    // Index 2, the overlong argument, comes before the FF one at 3.
    EXPECT_EQ (firstArgumentNotText (4, bad), 2);
    EXPECT_EQ (firstArgumentNotText (2, badName), 0);
}

TEST (StrictText, NamesTheFirstStartupTextThatIsNotText)
{
    const auto overlong = overlongRun();
    const char* arguments[] { "quarzwell", "list" };
    // An empty result means every startup text is valid.
    EXPECT_EQ (startupTextNotUtf8 (2, arguments), "");
#if JUCE_WINDOWS
    // Windows' values are UTF-16: one with an unpaired surrogate is not text.
    for (const wchar_t* name : { L"TEMP", L"TMP", L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA", L"PROGRAMDATA" })
    {
        const auto saved = juce::SystemStats::getEnvironmentVariable (juce::String (name), {});
        // Each variable in turn gets a value with a lone high surrogate, then a valid value, then
        // its saved value back.
        ASSERT_TRUE (SetEnvironmentVariableW (name, L"C:\\Users\\m\xd800ller"));
        EXPECT_EQ (startupTextNotUtf8 (2, arguments),
                   "the environment variable " + juce::String (name).toStdString());
        SetEnvironmentVariableW (name, L"C:\\Users\\m\x00fcller");
        EXPECT_EQ (startupTextNotUtf8 (2, arguments), "");
        SetEnvironmentVariableW (name, saved.toWideCharPointer());
    }
    // The arguments are read from the wide command line, not from argv.
    const char* badArgument[] { "quarzwell", "\xff" };
    // The FF byte in argv goes unnoticed on Windows, because the arguments are taken from the wide
    // command line.
    EXPECT_EQ (startupTextNotUtf8 (2, badArgument), "");
#else
    for (const char* name : { "HOME", "TMPDIR", "USER", "LANG", "JUCE_FONT_PATH", "XDG_DATA_HOME", "http_proxy",
                              "KDE_FULL_SESSION" })
    {
        // Each listed variable is made invalid on its own and named in the result.
        ScopedEnvironment notText (name, overlong.c_str());
        EXPECT_EQ (startupTextNotUtf8 (2, arguments), std::string ("the environment variable ") + name);
    }
    ScopedEnvironment textOnly ("HOME", "/home/m\xc3\xbcller");
    EXPECT_EQ (startupTextNotUtf8 (2, arguments), "");
    const char* badArgument[] { "quarzwell", "restore", overlong.c_str() };
    // "argument 2" counts from argv[0], so it names the third entry.
    EXPECT_EQ (startupTextNotUtf8 (3, badArgument), "argument 2");
#endif
}

// Windows hands names, arguments and the environment over as UTF-16.
TEST (StrictText, Utf16BecomesUtf8AndAnUnpairedSurrogateIsRefused)
{
    struct Case
    {
        const char* what;
        std::u16string units;
        std::optional<std::string> text; // nothing: refused
    };
    const Case cases[] {
        { "empty", u"", std::string() },
        { "ASCII", u"Bass.preset", std::string ("Bass.preset") },
        { "two and three bytes", u"caf\u00e9 \u20ac", std::string ("caf\xc3\xa9 \xe2\x82\xac") },
        { "the edges of the three-byte range", u"\u0800\ud7ff\ue000\uffff",
          std::string ("\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf") },
        { "a surrogate pair (U+1F3B9)", u"\xd83c\xdfb9", std::string ("\xf0\x9f\x8e\xb9") },
        { "the last code point", u"\xdbff\xdfff", std::string ("\xf4\x8f\xbf\xbf") },
        { "a high surrogate alone at the end", u"ab\xd83c", std::nullopt },
        { "a high surrogate before a letter", u"\xd83cz", std::nullopt },
        { "a low surrogate alone", u"a\xdfb9", std::nullopt },
        { "two high surrogates", u"\xd83c\xd83c\xdfb9", std::nullopt },
        { "the pair reversed", u"\xdfb9\xd83c", std::nullopt },
    };
    for (auto& c : cases)
    {
        // Bytes are produced even for a refused case; the refusal is left to textFromOutside.
        const auto bytes = utf8BytesFromUtf16 (c.units.data(), c.units.size());
        const auto text = textFromOutside (bytes);
        ASSERT_EQ (text.has_value(), c.text.has_value()) << c.what;
        if (c.text)
        {
            // Bytes are compared only for accepted cases, because the bytes for a refused case
            // aren't specified.
            EXPECT_EQ (bytes, *c.text) << c.what;
        }
    }
}

#if ! JUCE_WINDOWS // Windows' names are UTF-16: an unpaired surrogate is refused above
// A folder as a user may fill it: presets, a name that is not text (JUCE's
// own folder iterator overran the heap on it), another kind of file, a
// folder whose name ends like a preset, an extension in capitals.
TEST (StrictText, AFolderIsListedWithoutTheNamesThatAreNotText)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    for (const char* name : { "Bass.preset", "Lead, warm.preset", "notes.txt", "Pad.PRESET" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Folder.preset").createDirectory());
    // The name is made with fopen from raw bytes, because juce::File needs a juce::String for a
    // name, which these bytes can't be.
    const auto notText = folder.getFullPathName().toStdString() + "/" + overlongRun() + ".preset";
    std::FILE* handle = std::fopen (notText.c_str(), "w");
    ASSERT_NE (handle, nullptr);
    std::fclose (handle);

    // Pad.PRESET has capitals, Folder.preset is a folder and notes.txt has another extension, so
    // all three are left out. The name that isn't text is counted in namesNotText instead of
    // listed.
    const auto listing = listFiles (folder, ".preset");
    juce::StringArray names;
    for (const auto& file : listing.files)
        names.add (file.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Bass.preset", "Lead, warm.preset" }));
    EXPECT_EQ (listing.namesNotText, 1);

    std::remove (notText.c_str());
    folder.deleteRecursively();
    // A folder that no longer exists gives an empty listing, not an error.
    EXPECT_TRUE (listFiles (folder, ".preset").files.isEmpty()) << "a folder that is gone lists nothing";
}

#else
TEST (StrictText, AFolderIsListedWithWindowsNames)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    // Adds two-, three- and four-byte characters, so the wide names must come back unchanged.
    const juce::String cordes (juce::CharPointer_UTF8 ("Cordes \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb9.preset"));
    for (auto name : { juce::String ("Bass.preset"), cordes, juce::String ("notes.txt"), juce::String ("Pad.PRESET") })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Folder.preset").createDirectory());

    const auto listing = listFiles (folder, ".preset");
    juce::StringArray names;
    for (const auto& file : listing.files)
        names.add (file.getFileName());
    names.sort (false);
    juce::StringArray expected;
    expected.add ("Bass.preset");
    expected.add (cordes);
    EXPECT_EQ (names, expected);
    EXPECT_EQ (listing.namesNotText, 0);
    // Full paths are joined with a backslash after the folder.
    EXPECT_TRUE (listing.files[0].getFullPathName().startsWith (folder.getFullPathName() + "\\"));

    folder.deleteRecursively();
    EXPECT_TRUE (listFiles (folder, ".preset").files.isEmpty()) << "a folder that is gone lists nothing";
}
#endif

#if ! JUCE_WINDOWS // Windows names its MIDI ports in UTF-16: nothing to read again
TEST (StrictText, PortNamesReadByteByByteAreReadAgainAsUtf8)
{
    // What JUCE makes of ALSA's name bytes: one character per byte.
    auto asRead = [] (const std::string& bytes) {
        juce::String s;
        for (auto c : bytes)
            s += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        return s;
    };
    EXPECT_EQ (SystemMidiPorts::nameFromSystem (asRead ("Midi Through Port-0")), "Midi Through Port-0");
    EXPECT_EQ (SystemMidiPorts::nameFromSystem (asRead ("Cl\xc3\xa9 MIDI")),
               juce::String (juce::CharPointer_UTF8 ("Cl\xc3\xa9 MIDI")));
    // Each of the three bytes of the overlong sequence becomes its own U+FFFD, three in all.
    EXPECT_EQ (SystemMidiPorts::nameFromSystem (asRead ("Bad\xe0\x8f\x91")),
               juce::String (juce::CharPointer_UTF8 ("Bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd")));
    // A name that is text already stays as it is.
    const juce::String text (juce::CharPointer_UTF8 ("\xe2\x82\xac port"));
    EXPECT_EQ (SystemMidiPorts::nameFromSystem (text), text);
}
#endif

TEST (StrictText, DecimalNumbersAsAUserWritesThem)
{
    // Leading zeros don't count towards the nine-digit limit, so the 19-character case gives
    // 999999999. The limit keeps every value below 10^9, inside an int. Signs, spaces, hex,
    // exponents and non-ASCII digits are refused.
    const std::pair<const char*, std::optional<int>> cases[] {
        { "0", 0 },          { "7", 7 },           { "007", 7 },          { "010", 10 }, // never octal
        { "999999999", 999999999 }, { "0000000000999999999", 999999999 },
        { "1000000000", std::nullopt }, // more than nine digits
        { "", std::nullopt },  { "-1", std::nullopt }, { "+1", std::nullopt }, { " 1", std::nullopt },
        { "1 ", std::nullopt }, { "0x10", std::nullopt }, { "1e3", std::nullopt }, { "\xd9\xa3", std::nullopt }, // an Arabic-Indic three
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ (decimalNumber (juce::String::fromUTF8 (text)), number) << text;
}
