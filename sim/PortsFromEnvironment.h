#pragma once

#include "platform/MidiPorts.h"
#include "sim/PlugSchedule.h"
#include "sim/SimulatedInstrument.h"

#include <memory>

// The ports that the program sees: the system's, followed by the simulated
// instrument's pair ("Quarzwell Simulator") when QUARZWELL_SIMULATOR is set.
// Its value holds the simulator's options; an option that can't be read is
// printed once to the standard error and the simulator is left out. Its pair
// is listed from the start, or from when plug-in-after says, until
// unplug-after says.
//
// The window program and the command-line tool both start through here, so
// that they see the same ports. The port system stays installed (midiPorts())
// for as long as the returned object lives.
class InstalledPorts
{
public:
    InstalledPorts();
    ~InstalledPorts();

    // Null when QUARZWELL_SIMULATOR is unset or names a bad option.
    SimulatedInstrument* simulator() const { return instrument.get(); }

private:
    friend std::unique_ptr<InstalledPorts> installPortsFromEnvironment();

    SystemMidiPorts systemPorts;
    VirtualMidiPorts virtualPorts; // outlives the instrument plugged into it
    CombinedMidiPorts combinedPorts { systemPorts, virtualPorts };
    std::unique_ptr<SimulatedInstrument> instrument;
    std::unique_ptr<PlugSchedule> plugging; // plugs the instrument into virtualPorts

    JUCE_DECLARE_NON_COPYABLE (InstalledPorts)
};

inline constexpr const char* simulatorVariable = "QUARZWELL_SIMULATOR";

std::unique_ptr<InstalledPorts> installPortsFromEnvironment();
