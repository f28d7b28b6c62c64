#include "DetectionWindow.h"
#include "PortsFromEnvironment.h"
#include "QuarzwellApplication.h"

namespace
{
// The ports live as long as the program: the application's links to the
// instrument, and a simulated instrument when QUARZWELL_SIMULATOR asks for one.
std::unique_ptr<InstalledPorts> ports;

juce::JUCEApplicationBase* createApplication()
{
    ports = installPortsFromEnvironment();
    HWDetector::showDetectionWindows();
    return new quarzwellEditorApplication();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    ports.reset();
    return result;
}
