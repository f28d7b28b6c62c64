/*
 * Keeps one detected instrument's port pair open: connect sets the identity the detector looks for
 * and opens the ports with this object as the input's callback. Each incoming message goes first
 * to the listener, then, unless it is Active Sensing, to the settings replies and the live
 * presets.
 */
#include "InstrumentLink.h"

#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "presets/PresetTransfer.h"

InstrumentLink::InstrumentLink (Listener l) : listener (std::move (l)) {}

InstrumentLink::~InstrumentLink()
{
    disconnect();
}

bool InstrumentLink::connect (Target target)
{
    // Closing first means a second connect, such as a try for the boot loader after the firmware
    // was not found, never leaves the earlier ports open.
    disconnect();
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, target == Target::firmware ? 0x01 : 0x03);
    return openInstrumentPorts (this, input, output);
}

void InstrumentLink::disconnect()
{
    if (input != nullptr)
        input->stop();
    input.reset();
    output.reset();
}

juce::String InstrumentLink::describePorts() const
{
    const auto& state = deviceState();
    return "input " + juce::String (state.inputDeviceIndex) + " \"" + input->getName() + "\", output "
           + juce::String (state.outputDeviceIndex) + " \"" + output->getName() + "\"";
}

void InstrumentLink::handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message)
{
    if (listener)
        listener (message);
    // Active Sensing is the instrument's sign of life; the tool's reads and
    // the read-back after every write tell it all it needs.
    if (message.isActiveSense())
        return;
    handleSettingsReply (message);
    dispatchToLivePresets (message);
}
