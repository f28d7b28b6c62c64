// The other process of the system-port tests: it opens a virtual input and a
// virtual output on the ALSA sequencer, both named after its argument, and
// sends every message that reaches its input straight back out.

#include <juce_audio_devices/juce_audio_devices.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>

namespace
{
class Echo final : public juce::MidiInputCallback
{
public:
    void setOutput (juce::MidiOutput* out) { output.store (out); }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        if (auto* out = output.load())
            out->sendMessageNow (message);
    }

private:
    std::atomic<juce::MidiOutput*> output { nullptr };
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "Usage: midi-port-peer PORT_NAME\n");
        return 2;
    }
    // A test that dies must not leave its peer running.
    prctl (PR_SET_PDEATHSIG, SIGKILL);

    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    Echo echo;
    auto input = juce::MidiInput::createNewDevice (argv[1], &echo);
    auto output = juce::MidiOutput::createNewDevice (argv[1]);
    if (input == nullptr || output == nullptr)
    {
        std::fprintf (stderr, "midi-port-peer: the ALSA sequencer cannot be opened.\n");
        return 1;
    }
    echo.setOutput (output.get());
    input->start();
    std::printf ("midi-port-peer: \"%s\" is open\n", argv[1]);
    std::fflush (stdout);

    int signal = 0;
    sigwait (&stopSignals, &signal);
    input->stop();
    echo.setOutput (nullptr);
    return 0;
}
