/*
 * Checks bytes strictly as UTF-8 before any of them become a juce::String, and builds the
 * program's other text gates on that check. textFromOutside refuses a NUL, an over-long size or
 * any non-strict sequence. utf8BytesFromUtf16 lets Windows text reach the same check.
 * startupTextNotUtf8 walks the arguments, then the variables JUCE reads, and names the first one
 * that fails. decimalNumber reads plain digits without overflowing an int.
 */
#include "StrictText.h"

#include <cstring>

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
        // The lead ranges fix the length. For example, E2 82 AC starts with codePoint 2, becomes
        // (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC, and passes because that is at
        // least 0x800.
        if (first >= 0xc2 && first <= 0xdf)
            length = 2, codePoint = first & 0x1fu, smallest = 0x80;
        else if (first >= 0xe0 && first <= 0xef)
            length = 3, codePoint = first & 0x0fu, smallest = 0x800;
        else if (first >= 0xf0 && first <= 0xf4)
            length = 4, codePoint = first & 0x07u, smallest = 0x10000;
        else
            return false;

        // This is written as a subtraction because i < size here, so it cannot wrap as i + length
        // could.
        if (size - i < (size_t) length)
            return false; // cut short
        for (int k = 1; k < length; ++k)
        {
            const unsigned char next = bytes[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        // F4 90 80 80 decodes to 0x110000 and fails the upper bound. ED A0 80 decodes to 0xD800
        // and fails as a surrogate. E0 80 80 decodes to 0, which is below 0x800.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += (size_t) length;
    }
    return true;
}

std::optional<juce::String> textFromOutside (const char* bytes, size_t size)
{
    // This test comes before the null check, so a null pointer with size zero still gives empty
    // text.
    if (size == 0)
        return juce::String();
    // The int bound is there because fromUTF8 takes its length as an int.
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
    // The loop starts at 1, so the program's own name is never checked; null entries are skipped.
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && ! isStrictUtf8 (argv[i], std::strlen (argv[i])))
            return i;
    return 0;
}

std::string utf8BytesFromUtf16 (const char16_t* units, size_t count)
{
    std::string bytes;
    // Each unit gives at least one byte, so count is a lower bound on the size.
    bytes.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        const bool high = c >= 0xd800 && c <= 0xdbff;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at
        // the end, or one before a non-low unit, stays unpaired.
        if (high && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (uint32_t) (units[++i] - 0xdc00);
        // A surrogate left over here is unpaired: encoded all the same, it
        // gives bytes that the strict check refuses.
        if (c < 0x80)
            bytes += (char) c;
        else if (c < 0x800)
            bytes += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            bytes += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        else
            bytes += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)),
                       (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    }
    return bytes;
}

const char* firstEnvironmentVariableNotText()
{
    for (const char* name : environmentVariablesReadByJuce())
        if (const auto value = environmentBytes (name); value && ! isStrictUtf8 (value->data(), value->size()))
            return name;
    return nullptr;
}

std::string startupTextNotUtf8 (int argc, const char* const* argv)
{
    // pointers borrows from arguments, which stays alive until the return. Index 0 is the
    // program's name, so "argument 2" counts from there.
    const auto arguments = programArguments (argc, argv);
    std::vector<const char*> pointers;
    for (auto& a : arguments)
        pointers.push_back (a.c_str());
    if (const int bad = firstArgumentNotText ((int) pointers.size(), pointers.data()); bad > 0)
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
        // Leading zeros are not counted, so "0002" has one digit. Nine digits at most means
        // 999999999, which fits an int; a tenth digit is refused before the multiplication could
        // overflow.
        if (value > 0 || c != '0')
            ++digits;
        if (digits > 9)
            return std::nullopt;
        value = value * 10 + (int) (c - '0');
    }
    return value;
}
