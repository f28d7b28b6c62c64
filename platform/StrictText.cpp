#include "StrictText.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>

bool isStrictUtf8 (const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char first = bytes[i];
        if (first < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte gives the length and the smallest code point that
        // needs that length; C0, C1 and F5 to FF never lead.
        int length = 0;
        uint32_t codePoint = 0, smallest = 0;
        if (first >= 0xc2 && first <= 0xdf)
            length = 2, codePoint = first & 0x1fu, smallest = 0x80;
        else if (first >= 0xe0 && first <= 0xef)
            length = 3, codePoint = first & 0x0fu, smallest = 0x800;
        else if (first >= 0xf0 && first <= 0xf4)
            length = 4, codePoint = first & 0x07u, smallest = 0x10000;
        else
            return false;

        if (size - i < (size_t) length)
            return false; // cut short
        for (int k = 1; k < length; ++k)
        {
            const unsigned char next = bytes[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += (size_t) length;
    }
    return true;
}

std::optional<juce::String> textFromOutside (const char* bytes, size_t size)
{
    if (size == 0)
        return juce::String();
    if (bytes == nullptr || size > (size_t) std::numeric_limits<int>::max() || std::memchr (bytes, 0, size) != nullptr
        || ! isStrictUtf8 (bytes, size))
        return std::nullopt;
    return juce::String::fromUTF8 (bytes, (int) size);
}

std::optional<juce::String> textFromOutside (const std::string& bytes)
{
    return textFromOutside (bytes.data(), bytes.size());
}

int firstArgumentNotText (int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && ! isStrictUtf8 (argv[i], std::strlen (argv[i])))
            return i;
    return 0;
}

const char* firstEnvironmentVariableNotText()
{
    static const char* const readByJuce[] = { "HOME",           "TMPDIR",        "USER",       "LANG",
                                              "JUCE_FONT_PATH", "XDG_DATA_HOME", "http_proxy", "KDE_FULL_SESSION" };
    for (const char* name : readByJuce)
        if (const char* value = std::getenv (name); value != nullptr && ! isStrictUtf8 (value, std::strlen (value)))
            return name;
    return nullptr;
}

FolderListing listFiles (const juce::File& folder, const juce::String& suffix)
{
    FolderListing listing;
    std::unique_ptr<DIR, int (*) (DIR*)> dir (opendir (folder.getFullPathName().toRawUTF8()), closedir);
    if (dir == nullptr)
        return listing;
    while (const dirent* entry = readdir (dir.get()))
    {
        const auto name = textFromOutside (entry->d_name, std::strlen (entry->d_name));
        if (! name)
        {
            ++listing.namesNotText;
            continue;
        }
        if (*name == "." || *name == ".." || ! name->endsWith (suffix))
            continue;
        const auto file = folder.getChildFile (*name);
        if (file.existsAsFile())
            listing.files.add (file);
    }
    return listing;
}

std::string startupTextNotUtf8 (int argc, const char* const* argv)
{
    if (const int bad = firstArgumentNotText (argc, argv); bad > 0)
        return "argument " + std::to_string (bad);
    if (const char* name = firstEnvironmentVariableNotText())
        return std::string ("the environment variable ") + name;
    return {};
}

std::optional<int> decimalNumber (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0, digits = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value > 0 || c != '0')
            ++digits;
        if (digits > 9)
            return std::nullopt;
        value = value * 10 + (int) (c - '0');
    }
    return value;
}

juce::String systemErrorText (int error)
{
    char buffer[256];
    const char* words = strerror_r (error, buffer, sizeof (buffer));
    const auto text = textFromOutside (words, std::strlen (words));
    return text ? *text : "error " + juce::String (error);
}
