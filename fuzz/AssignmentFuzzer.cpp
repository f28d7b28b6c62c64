// Any command-line argument given to the tool's set command (with no
// instrument on the ports, so an assignment that reads well ends at
// detection), and its text read by the assignment parser: an argument that is
// not UTF-8 is refused first, a value lies within the setting's range, and the
// tool's own description of it reads back the same.

#include "FuzzSupport.h"

#include "cli/Commands.h"
#include "device/SettingsText.h"
#include "platform/ConsoleDialogs.h"
#include "platform/StrictText.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    silenceDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // An argument ends at its first NUL. The tool refuses one that is not text
    // before anything reads it.
    const std::string argument ((const char*) data, (size_t) (std::find (data, data + size, 0) - data));
    const bool text = isStrictUtf8 ((const uint8_t*) argument.data(), argument.size());
    const char* const argv[] = { "quarzwell", argument.c_str() };
    FUZZ_CHECK ((firstArgumentNotText (2, argv) == 0) == text, "an argument that %s was taken for %s",
                text ? "is UTF-8" : "is not UTF-8", text ? "no text" : "text");
    if (! text)
        return 0;

    InstalledVirtualPorts noInstrument;
    std::FILE* nowhere = std::fopen ("/dev/null", "w");
    ConsoleDialogs console (false, false, stdin, nowhere);
    const auto code = Commands (nowhere, console).setSettings ({ argument });
    std::fclose (nowhere);

    bool reads = false;
    {
        juce::String error;
        const auto parsed = parseAssignment (juce::String::fromUTF8 (argument.data(), (int) argument.size()), error);
        reads = parsed.has_value();
        FUZZ_CHECK (reads == error.isEmpty(), "the assignment parser said %s with the error \"%s\"",
                    reads ? "yes" : "no", error.toRawUTF8());
        if (parsed)
        {
            FUZZ_CHECK (parsed->value <= parsed->info->maxValue, "%s read as %d", parsed->info->name, parsed->value);
            const auto again = parseAssignment (describeSetting (*parsed->info, parsed->value), error);
            FUZZ_CHECK (again && again->info == parsed->info && again->value == parsed->value,
                        "the description of %s=%d reads back otherwise", parsed->info->name, parsed->value);
        }
    }
    FUZZ_CHECK (code == (reads ? ExitCode::instrumentNotFound : ExitCode::usage),
                "setting \"%s\" ended with code %d", argument.c_str(), (int) code);
    return 0;
}
