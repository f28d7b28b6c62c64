#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "XDisplayAtoms.h"

// As in the program, the main thread is the message thread, so that waits
// that run the message loop behave as they do there.
int main (int argc, char** argv)
{
    x_display::internWindowManagerAtoms(); // windows on a bare Xvfb
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
