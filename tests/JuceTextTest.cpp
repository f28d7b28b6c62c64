// Bytes from outside read by JUCE itself: every way they become a
// juce::String reads them as strict UTF-8, U+FFFD in place of each ill-formed
// sequence (its maximal subpart), and the String's bytes are what its
// characters need. Expected texts are written out from the Unicode standard's
// rules; the String's bytes are checked with our own strict decoder.

#include "platform/StrictText.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::u32string R = U"\uFFFD";

std::u32string repeated (const std::u32string& text, int times)
{
    std::u32string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// A name of the file choosers' reproducer: C1 BF a hundred times, then ".preset".
std::string overlongName()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "\xc1\xbf";
    return bytes + ".preset";
}

struct Case
{
    const char* what;
    std::string bytes;
    std::u32string text;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "ASCII", "Bass.preset", U"Bass.preset" },
        { "two, three and four bytes", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", U"\u00e9t\u00e9 \u20ac \U0001F3B9" },
        { "the edges of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
          U"\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF" },
        { "U+FFFD itself", "a\xef\xbf\xbd" "b", U"a\uFFFDb" },
        { "overlong two bytes, C0 AF", "\xc0\xaf", R + R },
        { "overlong two bytes, C1 BF", "\xc1\xbf", R + R },
        { "overlong three bytes", "\xe0\x80\xaf", R + R + R },
        { "overlong four bytes", "\xf0\x8f\xbf\xbf", R + R + R + R },
        { "first surrogate", "\xed\xa0\x80", R + R + R },
        { "last surrogate", "\xed\xbf\xbf", R + R + R },
        { "a surrogate pair as two sequences", "\xed\xa0\xbd\xed\xb8\x80", repeated (R, 6) },
        { "above U+10FFFF", "\xf4\x90\x80\x80", R + R + R + R },
        { "a byte that never leads", "\xf5\x80" "a\xff", R + R + U"a" + R },
        { "a lone continuation byte", "a\x80z", U"a" + R + U"z" },
        { "three bytes cut short at the end", "ok\xe2\x82", U"ok" + R },
        { "four bytes cut short at the end", "ok\xf0\x9f\x8e", U"ok" + R },
        { "cut short in the middle", "\xe2\x82z\xf0\x9f\x8e\xc3\xa9", R + U"z" + R + U"\u00e9" },
        { "a lead byte and nothing else", "\xe2", R },
        { "the choosers' reproducer", overlongName(), repeated (R, 200) + U".preset" },
    };
    return table;
}

std::u32string utf32 (const juce::String& s)
{
    std::u32string text;
    for (auto p = s.toUTF32(); ! p.isEmpty(); ++p)
        text += (char32_t) *p;
    return text;
}

// What a String holds is strict UTF-8, and as many bytes as JUCE counts for it.
void expectStrictBytes (const juce::String& s, const std::string& how)
{
    const char* raw = s.toRawUTF8();
    EXPECT_TRUE (isStrictUtf8 (raw, std::strlen (raw))) << how;
    EXPECT_EQ (s.getNumBytesAsUTF8(), std::strlen (raw)) << how;
}

// Each way JUCE turns bytes into a String, as the name of the way and the String.
std::vector<std::pair<std::string, juce::String>> readings (const std::string& bytes)
{
    // Exactly as long as the bytes, without a NUL after them: reading past the
    // end shows under AddressSanitizer.
    const std::vector<char> exact (bytes.begin(), bytes.end());

    juce::String appended ("x");
    appended += bytes.c_str();

    juce::MemoryOutputStream stream;
    stream << juce::StringRef (bytes.c_str());

    juce::String environment;
    {
        ScopedEnvironment variable ("QUARZWELL_TEXT_TEST", bytes.c_str());
        environment = juce::SystemStats::getEnvironmentVariable ("QUARZWELL_TEXT_TEST", {});
    }

    return {
        { "String::fromUTF8", juce::String::fromUTF8 (exact.data(), (int) exact.size()) },
        { "String (CharPointer_UTF8)", juce::String (juce::CharPointer_UTF8 (bytes.c_str())) },
        { "String (start, end)",
          juce::String (juce::CharPointer_UTF8 (exact.data()), juce::CharPointer_UTF8 (exact.data() + exact.size())) },
        { "String (std::string)", juce::String (bytes) },
        { "String += const char*", appended.substring (1) },
        { "String (StringRef)", juce::String (juce::StringRef (bytes.c_str())) },
        { "OutputStream << StringRef", juce::String::fromUTF8 ((const char*) stream.getData(), (int) stream.getDataSize()) },
        { "text data (a file read as text)", juce::String::createStringFromData (exact.data(), (int) exact.size()) },
        { "an environment variable", environment },
    };
}
} // namespace

TEST (JuceText, EveryWayBytesBecomeAStringReadsThemStrictly)
{
    for (const auto& c : cases())
        for (const auto& [how, reading] : readings (c.bytes))
        {
            EXPECT_EQ (utf32 (reading), c.text) << c.what << ", " << how;
            expectStrictBytes (reading, std::string (c.what) + ", " + how);
        }
}

TEST (JuceText, AStrictReadingIsRecognisedAndSteppedAlikeBothWays)
{
    for (const auto& c : cases())
    {
        EXPECT_EQ (juce::CharPointer_UTF8::isValidString (c.bytes.data(), (int) c.bytes.size()),
                   isStrictUtf8 (c.bytes.data(), c.bytes.size()))
            << c.what;

        // Text before and after, so that stepping back never leaves the bytes.
        const std::string framed = "<" + c.bytes + ">";
        const juce::CharPointer_UTF8 start (framed.c_str());
        EXPECT_EQ (start.length(), c.text.size() + 2) << c.what;

        std::vector<const char*> forwards;
        std::u32string read;
        for (auto p = start; ! p.isEmpty(); ++p)
        {
            forwards.push_back (p.getAddress());
            read += (char32_t) *p;
        }
        EXPECT_EQ (read, U"<" + c.text + U">") << c.what;

        std::vector<const char*> backwards;
        for (auto p = start.findTerminatingNull(); p > start;)
        {
            --p;
            backwards.insert (backwards.begin(), p.getAddress());
        }
        EXPECT_EQ (backwards, forwards) << c.what;
    }
}

// A real folder holding files and folders named with each sequence, listed by
// JUCE's own directory reader, as its file chooser lists it.
TEST (JuceText, TheFolderReaderGivesEachNameItsStrictReading)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto folderPath = folder.getFullPathName().toStdString();
    // Removed however the test ends; JUCE's deleteRecursively would leave the names that are not text.
    struct RemovedAtEnd
    {
        std::string path;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }
    } removedAtEnd { folderPath };
    const auto& table = cases();
    auto nameOf = [] (char kind, size_t i) { return kind + std::to_string (i) + "-"; };
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto file = folderPath + "/" + nameOf ('f', i) + table[i].bytes;
        std::FILE* handle = std::fopen (file.c_str(), "w");
        ASSERT_NE (handle, nullptr) << table[i].what;
        std::fclose (handle);
        ASSERT_EQ (mkdir ((folderPath + "/" + nameOf ('d', i) + table[i].bytes).c_str(), 0700), 0) << table[i].what;
    }

    std::vector<juce::File> iterated;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        iterated.push_back (entry.getFile());
    const auto found = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    ASSERT_EQ (found.size(), (int) table.size() * 2);
    ASSERT_EQ (iterated.size(), table.size() * 2);

    auto listedAs = [] (const auto& files, const std::u32string& name) {
        for (const auto& file : files)
            if (utf32 (file.getFileName()) == name)
                return file;
        return juce::File();
    };
    for (size_t i = 0; i < table.size(); ++i)
        for (char kind : { 'f', 'd' })
        {
            const auto prefix = nameOf (kind, i);
            const auto expected = std::u32string (prefix.begin(), prefix.end()) + table[i].text;
            const auto file = listedAs (found, expected);
            EXPECT_EQ (listedAs (iterated, expected), file) << table[i].what;
            ASSERT_NE (file, juce::File()) << table[i].what << ": not listed with its strict reading";
            expectStrictBytes (file.getFullPathName(), table[i].what);
            // A name that was not strict text does not lead back to what is on
            // disk under it: nothing can be done with it by mistake.
            EXPECT_EQ (file.exists(), isStrictUtf8 (table[i].bytes.data(), table[i].bytes.size())) << table[i].what;
        }

}
