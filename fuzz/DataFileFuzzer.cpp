// Any file loaded as a keyed data file with both keys (and each kind's size
// bound), and checked by the command-line tool as a preset file and as a
// firmware release file. The payload must be exactly what this target's own
// reading of the format gives, a load must leave the file as it was, a payload
// written back must make the file the format describes, and the tool may only
// call a file a preset or a release when it is one.

#include "FuzzSupport.h"

#include "cli/Commands.h"
#include "datafile/DataFile.h"
#include "platform/ConsoleDialogs.h"

#include <cstring>

using namespace fuzzing;

namespace
{
Bytes contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    silenceDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const Bytes bytes (data, data + size);
    const auto file = scratchFolder().getChildFile ("data.file");
    writeFile (file, data, size);

    const struct
    {
        const char* key;
        FileKind kind;
    } kinds[] = { { firmwareKey, releaseFileKind }, { presetKey, presetFileKind } };
    for (const auto& [key, kind] : kinds)
    {
        auto expected = keyedPayload (bytes, key);
        if (size > kind.maxBytes)
            expected.reset(); // refused: too large for its kind
        {
            DataFile loaded (file, key, kind);
            // The input stream exists exactly when there is a payload (an empty one included).
            auto* stream = loaded.getInputStream();
            FUZZ_CHECK ((stream != nullptr) == expected.has_value(), "a file of %zu bytes was %s", size,
                        expected ? "refused" : "taken");
            if (expected)
            {
                juce::MemoryBlock read;
                stream->readIntoMemoryBlock (read);
                FUZZ_CHECK (loaded.getSize() == (int32_t) expected->size() && read.getSize() == expected->size()
                                && (expected->empty() || std::memcmp (read.getData(), expected->data(), expected->size()) == 0),
                            "the payload of a file of %zu bytes was read wrong", size);
            }
        }
        FUZZ_CHECK (contentOf (file) == bytes, "loading a file of %zu bytes changed it", size);

        if (expected)
        {
            const Bytes rewritten (expected->rbegin(), expected->rend());
            {
                DataFile loaded (file, key, kind);
                loaded.getOutputStream()->write (rewritten.data(), rewritten.size());
                FUZZ_CHECK (loaded.save(), "a payload of %zu bytes was not stored", rewritten.size());
            }
            FUZZ_CHECK (contentOf (file) == keyedFile (rewritten, key), "a payload of %zu bytes was stored wrong",
                        rewritten.size());
            writeFile (file, data, size);
        }
    }

    // The tool's checks, their sentences sent nowhere.
    std::FILE* nowhere = std::fopen ("/dev/null", "w");
    ConsoleDialogs console (false, false, stdin, nowhere);
    Commands commands (nowhere, console);
    const auto asPreset = keyedPayload (bytes, presetKey);
    const auto asRelease = keyedPayload (bytes, firmwareKey);
    const auto presetCheck = commands.checkPreset (file);
    const auto releaseCheck = commands.checkFirmware (file);
    std::fclose (nowhere);

    if (presetCheck == ExitCode::done)
        FUZZ_CHECK (asPreset && asPreset->size() >= 87, "the tool called a file of %zu bytes a preset file", size);
    else
        FUZZ_CHECK (presetCheck == ExitCode::fileProblem, "checking a preset file ended with code %d", (int) presetCheck);
    if (! asPreset)
        FUZZ_CHECK (presetCheck == ExitCode::fileProblem, "the tool took a file that is no preset file");

    if (releaseCheck == ExitCode::done)
        FUZZ_CHECK (asRelease && ! asRelease->empty(), "the tool called a file of %zu bytes a release file", size);
    else
        FUZZ_CHECK (releaseCheck == ExitCode::fileProblem, "checking a release file ended with code %d",
                    (int) releaseCheck);
    if (! asRelease || asRelease->empty())
        FUZZ_CHECK (releaseCheck == ExitCode::fileProblem, "the tool took a file that holds no firmware image");
    return 0;
}
