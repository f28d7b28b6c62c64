#include "sim/PortsFromEnvironment.h"

#include "platform/StrictText.h"

#include <cstdio>

InstalledPorts::InstalledPorts()
{
    setMidiPorts (&combinedPorts);
}

InstalledPorts::~InstalledPorts()
{
    // Nothing may open a port of ours once we are gone.
    setMidiPorts (nullptr);
    plugging.reset();
    if (instrument != nullptr)
        instrument->unplug();
    instrument.reset();
}

std::unique_ptr<InstalledPorts> installPortsFromEnvironment()
{
    auto installed = std::make_unique<InstalledPorts>();

    // On Windows the wide value, as UTF-8: a path in it may hold any letter.
    const auto setting = environmentBytes (simulatorVariable);
    if (! setting)
        return installed;

    SimulatorOptions options;
    juce::String error;
    const auto text = textFromOutside (*setting);
    if (! text)
        error = "The value is not UTF-8 text.";
    if (! text || ! SimulatorOptions::parse (*text, options, error))
    {
        std::fprintf (stderr, "%s: %s The simulated instrument is not listed.\n", simulatorVariable, error.toRawUTF8());
        std::fflush (stderr);
        return installed;
    }

    // Listed first, as ALSA lists its "Midi Through" port before any device:
    // what goes out on one comes back on its input, and nothing answers.
    for (int i = 0; i < options.throughPorts; ++i)
    {
        const auto name = "Midi Through Port-" + juce::String (i);
        auto source = installed->virtualPorts.addSource (name);
        installed->virtualPorts.addSink (name, [source] (const juce::MidiMessage& m) { source->send (m); });
    }
    const auto schedule = options;
    installed->instrument = std::make_unique<SimulatedInstrument> (std::move (options));
    auto* instrument = installed->instrument.get();
    auto* ports = &installed->virtualPorts;
    installed->plugging = std::make_unique<PlugSchedule> (
        schedule, [instrument, ports] { instrument->attachTo (*ports); }, [instrument] { instrument->unplug(); });
    return installed;
}
