#include "device/InstrumentLink.h"

#include "device/Detection.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/Timing.h"

InstrumentLink::InstrumentLink (Listener l) : listener (std::move (l)) {}

InstrumentLink::~InstrumentLink()
{
    disconnect();
}

bool InstrumentLink::connect (Target target, const juce::StringArray& knownOutputs)
{
    disconnect();
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, target == Target::firmware ? 0x01 : 0x03);
    if (! openInstrumentPorts (this, input, output, knownOutputs))
        return false;
    // Nothing has been heard on the new input yet: the opening counts as the
    // first sign of life.
    noteSignOfLife (juce::Time::getMillisecondCounter());
    return true;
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
    if (! isConnected())
        return {};
    const auto& state = deviceState();
    return "input " + juce::String (state.inputDeviceIndex) + " \"" + input->getName() + "\", output "
           + juce::String (state.outputDeviceIndex) + " \"" + output->getName() + "\"";
}

std::array<uint8_t, 4> InstrumentLink::firmwareVersion() const
{
    std::array<uint8_t, 4> v {};
    HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
    return v;
}

bool InstrumentLink::isAlive (juce::uint32 now) const
{
    const auto allowed = linkTiming().activeSensingLimit + linkTiming().activeSensingJitterMargin;
    return now - lastHeard.load (std::memory_order_acquire) <= (juce::uint32) allowed;
}

bool InstrumentLink::read (Setting setting, uint8_t& value)
{
    // A get runs the message loop while it waits: the link may close meanwhile,
    // so the output is looked at again for every request.
    return output != nullptr && getSetting (*output, setting, value);
}

void InstrumentLink::write (Setting setting, uint8_t value)
{
    if (output != nullptr)
        setSetting (*output, setting, value);
}

void InstrumentLink::handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message)
{
    // Any message of the instrument's is a sign of life, Active Sensing or not.
    noteSignOfLife (juce::Time::getMillisecondCounter());
    if (! message.isActiveSense())
        handleSettingsReply (message);
    if (listener)
        listener (message);
}
