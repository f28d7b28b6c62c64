#pragma once

#include "platform/MidiSystem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The program never touches juce::MidiInput or juce::MidiOutput directly: it
// talks to ports through this small layer, which has the system's ports (JUCE,
// ALSA on Linux) and in-process virtual ports (the simulated instrument, tests).

class MidiInputPort;

// Receives every message of an open input, on that input's own thread.
class MidiInputPortCallback
{
public:
    virtual ~MidiInputPortCallback() = default;
    virtual void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) = 0;
};

class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::String getName() const = 0;
};

class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    // Sends at once, on the calling thread.
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    virtual juce::String getName() const = 0;
};

// Lists the ports in a stable order and opens them by index.
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;
    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;
    // The system's own address of each port, in the order of the names: on
    // Linux ALSA's "client:port", as aconnect shows it. Empty for a port
    // without one (the virtual ports).
    virtual juce::StringArray getInputAddresses() { return noAddresses (getInputNames().size()); }
    virtual juce::StringArray getOutputAddresses() { return noAddresses (getOutputNames().size()); }
    // Null when the port can't be opened. The input delivers nothing until started.
    virtual std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPortCallback* callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;
    // Whether the MIDI system behind these ports can be reached at all.
    virtual MidiSystemState reach() { return {}; }

protected:
    static juce::StringArray noAddresses (int count);
};

// What keeps every port away: the MIDI system behind `ports` can't be reached
// and not one port is listed (a simulated instrument's ports still serve where
// there is no system). Empty otherwise; else what is wrong and what to do.
juce::String unreachableMidiSystem (MidiPortSystem& ports);

// The ports of the operating system, through JUCE's MidiInput and MidiOutput.
class SystemMidiPorts : public MidiPortSystem
{
public:
    SystemMidiPorts() = default;
    // Judges its reach by the sequencer's device node at that path instead of
    // the system's own (tests).
    explicit SystemMidiPorts (juce::String sequencerDeviceNode) : sequencerDevice (std::move (sequencerDeviceNode)) {}

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputAddresses() override;
    juce::StringArray getOutputAddresses() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    MidiSystemState reach() override;

    // ALSA's "client:port" of a port that JUCE identifies as "client-port";
    // empty for any other identifier.
    static juce::String addressFromIdentifier (const juce::String& identifier);

    // JUCE takes ALSA's port names byte by byte, as if each byte were a
    // character: this gives back the name those bytes spell in UTF-8, with
    // U+FFFD for each byte past ASCII when they are not strict UTF-8. On
    // Windows the names are text already and stay as they are.
    static juce::String nameFromSystem (const juce::String& bytesAsCharacters);

private:
    const juce::String sequencerDevice;
};

//==============================================================================
// In-process virtual ports. A source is a port the program reads from (its
// owner feeds messages into it); a sink is a port the program writes to (its
// owner's receiver gets every message on the sending thread, whole).
class VirtualMidiSource
{
public:
    explicit VirtualMidiSource (juce::String name);
    ~VirtualMidiSource();

    const juce::String& getName() const { return name; }

    // Hands a message to every open, started input of this source. Each input
    // delivers it later on its own thread.
    void send (const juce::MidiMessage& message);

    // An input that fails to open: openInput returns null while this is set.
    void setFailsToOpen (bool shouldFail) { failsToOpen = shouldFail; }
    bool isFailingToOpen() const { return failsToOpen; }

    // The port vanishes (unplugged): open inputs deliver nothing more, and it
    // can't be opened again.
    void vanish();
    bool hasVanished() const { return vanished; }

    class OpenInput;

private:
    friend class VirtualMidiPorts;
    void attach (OpenInput*);
    void detach (OpenInput*);

    const juce::String name;
    std::atomic<bool> failsToOpen { false }, vanished { false };
    std::mutex inputsMutex;
    std::vector<OpenInput*> inputs;
};

class VirtualMidiSink
{
public:
    using Receiver = std::function<void (const juce::MidiMessage&)>;

    VirtualMidiSink (juce::String name, Receiver receiver);

    const juce::String& getName() const { return name; }

    // Called by an open output: passes the message on unless the port has vanished.
    void deliver (const juce::MidiMessage& message);

    void setFailsToOpen (bool shouldFail) { failsToOpen = shouldFail; }
    bool isFailingToOpen() const { return failsToOpen; }
    void vanish() { vanished = true; }
    bool hasVanished() const { return vanished; }

private:
    const juce::String name;
    Receiver receiver;
    std::atomic<bool> failsToOpen { false }, vanished { false };
};

// A registry of virtual ports, listed in the order in which they were added.
class VirtualMidiPorts : public MidiPortSystem
{
public:
    std::shared_ptr<VirtualMidiSource> addSource (const juce::String& name);
    std::shared_ptr<VirtualMidiSink> addSink (const juce::String& name, VirtualMidiSink::Receiver receiver);

    // Takes a port out of the lists (it vanishes first).
    void remove (const std::shared_ptr<VirtualMidiSource>&);
    void remove (const std::shared_ptr<VirtualMidiSink>&);

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    std::mutex mutex;
    std::vector<std::shared_ptr<VirtualMidiSource>> sources;
    std::vector<std::shared_ptr<VirtualMidiSink>> sinks;
};

// The system's ports followed by any virtual ports: how the program sees the world.
class CombinedMidiPorts : public MidiPortSystem
{
public:
    CombinedMidiPorts (MidiPortSystem& listedFirst, MidiPortSystem& listedSecond) : first (listedFirst), second (listedSecond) {}

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputAddresses() override;
    juce::StringArray getOutputAddresses() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    // Unreachable when either system is: the ports of the other may still serve.
    MidiSystemState reach() override;

private:
    MidiPortSystem& first;
    MidiPortSystem& second;
};

//==============================================================================
// The port system that every part of the program uses. By default the
// system's ports; the program adds its simulated instrument, tests install
// their own virtual ports.
MidiPortSystem& midiPorts();
void setMidiPorts (MidiPortSystem* system); // null restores the system's ports
