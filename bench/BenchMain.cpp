#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestInstance.h"
#include "XDisplayAtoms.h"
#if QUARZWELL_BENCH_OPENS_WINDOWS
 #include "platform/XDisplayCheck.h"
#endif

#include <cstdio>
#include <cstring>

// As in the program, the main thread is the message thread, so that waits
// that run the message loop behave as they do there.
int main (int argc, char** argv)
{
#if QUARZWELL_BENCH_OPENS_WINDOWS
    const char* slash = std::strrchr (argv[0], '/');
    const auto noDisplay = x_display::missingDisplaySentence (slash != nullptr ? slash + 1 : argv[0]);
    if (! noDisplay.empty())
    {
        std::fprintf (stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
#endif
    x_display::internWindowManagerAtoms(); // windows on a bare Xvfb
    test_instance::giveStartedProgramsAnIdentityOfTheirOwn();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
