// Any value of QUARZWELL_SIMULATOR, as the tool and the window program read it
// at start: the simulated instrument is listed exactly when its options read
// well, and what they read stays within what a SysEx message can carry.
// (Texts that name a trace file are left out: the simulator would write it.)

#include "FuzzSupport.h"

#include "sim/PortsFromEnvironment.h"
#include "sim/SimulatorOptions.h"

#include <cstdlib>

using namespace fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string value ((const char*) data, (size_t) (std::find (data, data + size, 0) - data));
    if (value.find ("trace") != std::string::npos)
        return 0;

    setenv (simulatorVariable, value.c_str(), 1);
    const bool listed = installPortsFromEnvironment()->simulator() != nullptr;
    unsetenv (simulatorVariable);

    if (! isStrictUtf8 ((const uint8_t*) value.data(), value.size()))
        return 0;
    SimulatorOptions options;
    juce::String error;
    const bool reads = SimulatorOptions::parse (juce::String::fromUTF8 (value.data(), (int) value.size()), options, error);
    FUZZ_CHECK (listed == reads, "the simulator was %s for options that %s", listed ? "listed" : "left out",
                reads ? "read well" : "do not read");
    FUZZ_CHECK (reads == error.isEmpty(), "the options parser said %s with the error \"%s\"", reads ? "yes" : "no",
                error.toRawUTF8());
    if (reads)
        FUZZ_CHECK (areDataBytes (options.version, 4) && options.deviceId <= 0x7f
                        && areDataBytes (options.member, 2),
                    "options that read well give identity bytes above 7F");
    return 0;
}
