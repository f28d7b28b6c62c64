#include "DetectionWindow.h"
#include "QuarzwellApplication.h"
#include "SlotProgressWindow.h"
#include "UpdateWindow.h"
#include "device/Diagnostics.h"
#include "platform/StrictText.h"
#include "platform/WindowDialogs.h"
#include "platform/XDisplayCheck.h"
#include "sim/PortsFromEnvironment.h"

#include <cstdio>

namespace
{
// The ports live as long as the program: the application's links to the
// instrument, and a simulated instrument when QUARZWELL_SIMULATOR asks for one.
std::unique_ptr<InstalledPorts> ports;

juce::JUCEApplicationBase* createApplication()
{
    ports = installPortsFromEnvironment();
    static WindowDialogs windowDialogs;
    setDialogs (&windowDialogs);
    // Detection's two diagnostic lines go to the standard output, as they always have.
    setDiagnosticSink (diagnoseToStandardOutput);
    HWDetector::showDetectionWindows();
    HWUpdater::showUpdateWindows();
    showSlotProgressWindows();
    return new quarzwellEditorApplication();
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
    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    ports.reset();
    return result;
}
