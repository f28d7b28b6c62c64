// Any bytes from outside (a file's text, an argument, the environment, a port
// name, the single-instance socket) on their way to a juce::String: they are
// taken exactly when this target's own reading finds them strict UTF-8 without
// a NUL, and the text then holds the very bytes it was made from.

#include "FuzzSupport.h"

#include "platform/StrictText.h"

#include <cstring>

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = (const char*) data;
    const bool utf8 = fuzzing::isStrictUtf8 (data, size);
    FUZZ_CHECK (::isStrictUtf8 (bytes, size) == utf8, "%zu bytes were judged %s", size,
                utf8 ? "not strict UTF-8" : "strict UTF-8");

    const bool hasNul = std::memchr (data, 0, size) != nullptr;
    const auto text = textFromOutside (bytes, size);
    FUZZ_CHECK (text.has_value() == (utf8 && ! hasNul), "%zu bytes%s were %s", size, hasNul ? " with a NUL" : "",
                text ? "taken as text" : "refused");
    if (text)
    {
        const auto* utf8Bytes = text->toRawUTF8();
        FUZZ_CHECK (std::strlen (utf8Bytes) == size && std::memcmp (utf8Bytes, data, size) == 0,
                    "the text of %zu bytes holds other bytes", size);
    }
    return 0;
}
