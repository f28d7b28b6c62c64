#include "DetectionWindow.h"
#include "PanelLook.h"
#include "QuarzwellApplication.h"
#include "SlotProgressWindow.h"
#include "UpdateWindow.h"
#include "device/Diagnostics.h"
#include "platform/MidiSystem.h"
#include "platform/StrictText.h"
#include "platform/WineRepaints.h"
#include "platform/WindowDialogs.h"
#include "platform/XDisplayCheck.h"
#include "sim/PortsFromEnvironment.h"

#include <cstdio>

namespace
{
// The ports live as long as the program: the application's links to the
// instrument, and a simulated instrument when QUARZWELL_SIMULATOR asks for one.
std::unique_ptr<InstalledPorts> ports;
// The channel this start claimed as the running instance; none when it runs unguarded.
SingleInstanceChannel* instanceChannel = nullptr;

juce::JUCEApplicationBase* createApplication()
{
    // The ports are listed every second: a missing sequencer is told in a box, not on every listing.
    quietenMidiSystemErrors();
    ports = installPortsFromEnvironment();
    static WindowDialogs windowDialogs (&panel_look::get());
    setDialogs (&windowDialogs);
    // Detection's two diagnostic lines go to the standard output, as they always have.
    setDiagnosticSink (diagnoseToStandardOutput);
    HWDetector::showDetectionWindows();
    HWUpdater::showUpdateWindows();
    showSlotProgressWindows();
#if JUCE_WINDOWS
    keepRepaintsFlowing();
#endif
    return new quarzwellEditorApplication (instanceChannel);
}
} // namespace

int main (int argc, char* argv[])
{
    // Before JUCE touches the display, whatever the command line says.
    const auto noDisplay = x_display::missingDisplaySentence ("Quarzwell Connection");
    if (! noDisplay.empty())
    {
        std::fprintf (stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    if (const auto notText = startupTextNotUtf8 (argc, argv); ! notText.empty())
    {
        std::fprintf (stderr, "Quarzwell Connection: %s is not UTF-8 text.\n", notText.c_str());
        return 1;
    }

    // One instance per user: a second start hands its command line over and
    // quits before it opens a window or a port.
    juce::String identity, identityError;
    if (! SingleInstanceChannel::identityFromEnvironment (identity, identityError))
    {
        std::fprintf (stderr, "Quarzwell Connection: %s\n", identityError.toRawUTF8());
        return 1;
    }
    SingleInstanceChannel channel (quarzwellEditorApplication::applicationName, identity);
    // Checked above; on Windows from the wide command line.
    const auto argumentBytes = programArguments (argc, argv);
    juce::StringArray arguments;
    for (size_t i = 1; i < argumentBytes.size(); ++i)
        arguments.add (juce::String::fromUTF8 (argumentBytes[i].c_str()));
    switch (channel.claimOrHandOver (arguments.joinIntoString (" ")))
    {
        case SingleInstanceChannel::Start::handedOver:
            return 0;
        case SingleInstanceChannel::Start::first:
            instanceChannel = &channel;
            break;
        case SingleInstanceChannel::Start::unguarded:
            std::fprintf (stderr, "Quarzwell Connection: no single-instance channel could be had (other users hold "
                                  "its names, or no socket could be made); this start runs without one.\n");
            break;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
#if JUCE_WINDOWS
    // JUCE reads the wide command line itself there.
    const int result = juce::JUCEApplicationBase::main();
#else
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
#endif
    ports.reset();
    instanceChannel = nullptr;
    return result;
}
