// quarzwell-sim: the simulated instrument as a program of its own, on a pair
// of the system's MIDI ports (ALSA sequencer ports on Linux) named "Quarzwell
// Simulator". Anything that talks MIDI can reach it there, the program included.

#include "PlugSchedule.h"
#include "SimulatedInstrument.h"
#include "platform/MidiSystem.h"
#include "platform/StrictText.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace
{
// What the program sends to the simulator's input reaches the instrument.
class InstrumentReceiver final : public juce::MidiInputCallback
{
public:
    explicit InstrumentReceiver (SimulatedInstrument& target) : instrument (target) {}

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        instrument.receive (message);
    }

private:
    SimulatedInstrument& instrument;
};

void printUsage()
{
    std::printf ("Usage: quarzwell-sim [OPTION[,OPTION...]]...\n"
                 "       quarzwell-sim --help | --version\n"
                 "Runs the simulated Quarzwell on MIDI ports named \"%s\" until it is stopped\n"
                 "(Ctrl+C). The options are those of QUARZWELL_SIMULATOR, given as arguments or\n"
                 "comma-separated:\n",
                 SimulatedInstrument::portName);
    for (auto& option : SimulatorOptions::describe())
        std::printf ("  %s\n", option.toRawUTF8());
}

juce::String versionText (const std::array<uint8_t, 4>& v)
{
    return juce::String (v[0]) + "." + juce::String (v[1]) + "." + juce::String (v[2]) + "." + juce::String (v[3]);
}

// A JUCE application without windows: its name is the name of its ALSA
// client, so that other software shows "Quarzwell Simulator" as the device.
class SimulatorApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return SimulatedInstrument::portName; }
    const juce::String getApplicationVersion() override { return QUARZWELL_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // SIGINT and SIGTERM are taken by the watcher below. Blocked before the
        // instrument's and the ports' threads start, so that those inherit the mask.
        sigemptyset (&stopSignals);
        sigaddset (&stopSignals, SIGINT);
        sigaddset (&stopSignals, SIGTERM);
        pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

        const auto arguments = getCommandLineParameterArray();
        if (arguments.contains ("--help") || arguments.contains ("-h"))
        {
            printUsage();
            return quit();
        }
        if (arguments.contains ("--version"))
        {
            std::printf ("quarzwell-sim %s\n", QUARZWELL_VERSION);
            return quit();
        }

        SimulatorOptions options;
        juce::String error;
        if (! SimulatorOptions::parse (arguments.joinIntoString (","), options, error))
            return fail (2, error);
        if (options.trace != juce::File())
        {
            options.trace.getParentDirectory().createDirectory();
            if (juce::FileOutputStream (options.trace).failedToOpen())
                return fail (2, "the trace file " + options.trace.getFullPathName() + " cannot be written.");
        }

        quietenMidiSystemErrors();
        if (! midiSystemState().isReachable())
            return fail (1, noMidiSentence);
        instrument = std::make_unique<SimulatedInstrument> (options);
        receiver = std::make_unique<InstrumentReceiver> (*instrument);
        // Its ports come and go on the message thread, when the options say.
        plugging = std::make_unique<PlugSchedule> (
            options,
            [this, options] { juce::MessageManager::callAsync ([this, options] { plugIn (options); }); },
            [this] { juce::MessageManager::callAsync ([this] { unplug(); }); });

        signalWatcher = std::thread ([this] { watchForStopSignals(); });
    }

    void shutdown() override
    {
        stopWatching = true;
        if (signalWatcher.joinable())
            signalWatcher.join();
        plugging.reset();
        unplug();
        const bool wasRunning = instrument != nullptr;
        instrument.reset();
        if (wasRunning)
            std::printf ("quarzwell-sim: stopped.\n");
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

private:
    static constexpr const char* noMidiSentence = "this system has no MIDI (the ALSA sequencer, /dev/snd/seq, cannot be opened).";

    // Its ports appear: other software sees the instrument from now on.
    void plugIn (const SimulatorOptions& options)
    {
        if (instrument == nullptr || input != nullptr)
            return;
        input = juce::MidiInput::createNewDevice (SimulatedInstrument::portName, receiver.get());
        output = juce::MidiOutput::createNewDevice (SimulatedInstrument::portName);
        if (input == nullptr || output == nullptr)
            return fail (1, noMidiSentence);

        auto* out = output.get();
        instrument->setSender ([out] (const juce::MidiMessage& m) { out->sendMessageNow (m); });
        input->start();
        printPorts (options);
    }

    // Its ports vanish, as when its cable is pulled out.
    void unplug()
    {
        if (input != nullptr)
            input->stop();
        if (instrument != nullptr)
            instrument->setSender ({});
        input.reset();
        output.reset();
    }

    void fail (int status, const juce::String& sentence)
    {
        std::fprintf (stderr, "quarzwell-sim: %s\n", sentence.toRawUTF8());
        setApplicationReturnValue (status);
        quit();
    }

    void printPorts (const SimulatorOptions& options)
    {
        std::printf ("quarzwell-sim: the simulated Quarzwell is running %s %s.\n",
                     instrument->isInBootLoader() ? "its boot loader, firmware" : "firmware",
                     versionText (instrument->firmwareVersion()).toRawUTF8());
        std::printf ("  input  \"%s\" (ALSA port %s): programs send to the instrument here\n",
                     input->getName().toRawUTF8(), input->getIdentifier().replaceCharacter ('-', ':').toRawUTF8());
        std::printf ("  output \"%s\" (ALSA port %s): the instrument's answers and Active Sensing\n",
                     output->getName().toRawUTF8(), output->getIdentifier().replaceCharacter ('-', ':').toRawUTF8());
        if (options.trace != juce::File())
            std::printf ("  trace: %s\n", options.trace.getFullPathName().toRawUTF8());
        std::printf ("Stop it with Ctrl+C.\n");
        std::fflush (stdout);
    }

    // Signals can't safely touch the message loop; this thread hands them over.
    void watchForStopSignals()
    {
        const timespec slice { 0, 100 * 1000 * 1000 };
        while (! stopWatching)
        {
            if (sigtimedwait (&stopSignals, nullptr, &slice) > 0)
            {
                juce::MessageManager::callAsync ([] { quit(); });
                return;
            }
        }
    }

    sigset_t stopSignals {};
    std::unique_ptr<SimulatedInstrument> instrument;
    std::unique_ptr<InstrumentReceiver> receiver;
    std::unique_ptr<juce::MidiInput> input;
    std::unique_ptr<juce::MidiOutput> output;
    std::unique_ptr<PlugSchedule> plugging;
    std::thread signalWatcher;
    std::atomic<bool> stopWatching { false };
};
} // namespace

int main (int argc, char* argv[])
{
    // JUCE reads the arguments and some of the environment as UTF-8: they are
    // checked before it sees them.
    if (const auto notText = startupTextNotUtf8 (argc, argv); ! notText.empty())
    {
        std::fprintf (stderr, "quarzwell-sim: %s is not UTF-8 text.\n", notText.c_str());
        return 2;
    }
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new SimulatorApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
