// Any file restored by the command-line tool as a settings backup (with no
// instrument on the ports, so a backup that reads well ends at detection), and
// its text read by the backup parser: values within each setting's range, and
// a backup written from them reads back the same.

#include "FuzzSupport.h"

#include "cli/Commands.h"
#include "device/SettingsText.h"
#include "platform/ConsoleDialogs.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    silenceDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = scratchFolder().getChildFile ("settings.txt");
    writeFile (file, data, size);

    InstalledVirtualPorts noInstrument;
    std::FILE* nowhere = std::fopen ("/dev/null", "w");
    ConsoleDialogs console (false, false, stdin, nowhere);
    const auto code = Commands (nowhere, console).restoreSettings (file);
    std::fclose (nowhere);

    bool reads = false;
    if (isStrictUtf8 (data, size) && std::find (data, data + size, 0) == data + size)
    {
        AllSettings values {};
        juce::String error;
        reads = parseBackup (juce::String::fromUTF8 ((const char*) data, (int) size), values, error);
        FUZZ_CHECK (reads == error.isEmpty(), "the backup parser said %s with the error \"%s\"",
                    reads ? "yes" : "no", error.toRawUTF8());
        if (reads)
        {
            for (size_t i = 0; i < settingsTable.size(); ++i)
                FUZZ_CHECK (values[i] <= settingsTable[i].maxValue, "%s read as %d", settingsTable[i].name, values[i]);
            AllSettings again {};
            FUZZ_CHECK (parseBackup (backupText (values), again, error) && again == values,
                        "a backup written from what was read reads back otherwise");
        }
    }
    FUZZ_CHECK (code == (reads ? ExitCode::instrumentNotFound : ExitCode::fileProblem),
                "restoring a file of %zu bytes that %s ended with code %d", size,
                reads ? "reads as a backup" : "is no backup", (int) code);
    return 0;
}
