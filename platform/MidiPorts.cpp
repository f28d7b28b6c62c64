/*
 * Supplies MIDI ports from two places behind one interface: the system's devices through JUCE, and
 * virtual sources and sinks made inside the process. A system input routes JUCE's callback through
 * an InputRelay, so start and stop only switch delivery on and off, and destruction detaches the
 * relay before the JUCE input is parked. A virtual input owns a queue and a thread that delivers
 * its messages; VirtualMidiPorts keeps lists of shared sources and sinks under one mutex.
 * CombinedMidiPorts numbers the first system's ports before the second's, and midiPorts() returns
 * the installed system or a static SystemMidiPorts.
 */
#include "MidiPorts.h"

#include "StrictText.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <deque>
#include <thread>

//==============================================================================
// System ports

namespace
{
// JUCE 7.0.5 reads every ALSA input on one thread, which it tells to finish
// when the last input stops and cannot start again until it has finished its
// poll (up to 100 ms): an input started in that time never hears a thing
// (Thread::startThread does nothing while the old thread runs). Detection
// closes every input just before the instrument's input opens, so JUCE's
// inputs are kept started from open to close, our start and stop only let
// messages through or not, and a closed input is parked, mute, until the
// next one has started: JUCE's count of started inputs never drops to zero.
class InputRelay final : public juce::MidiInputCallback
{
public:
    InputRelay (MidiInputPort* sourcePort, MidiInputPortCallback* target) : source (sourcePort), callback (target) {}

    void setDelivering (bool shouldDeliver)
    {
        // Uses the same mutex as handleIncomingMidiMessage, so once this returns any delivery in
        // progress has ended and later ones see the new state.
        std::lock_guard<std::mutex> lock (mutex);
        delivering = shouldDeliver;
    }

    // Once this returns, no callback is running and none will come.
    void detach()
    {
        std::lock_guard<std::mutex> lock (mutex);
        delivering = false;
        callback = nullptr;
    }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // Holding the lock across the callback is what lets detach() promise that no callback is
        // running; the callback must not call back into this relay, since the mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock (mutex);
        if (delivering && callback != nullptr)
            callback->handleIncomingMidiMessage (source, message);
    }

private:
    std::mutex mutex;
    MidiInputPort* const source;
    MidiInputPortCallback* callback;
    bool delivering = false;
};

struct JuceInput
{
    std::unique_ptr<InputRelay> relay; // outlives the input that calls it
    std::unique_ptr<juce::MidiInput> input;
};

// Takes a closed input and lets the one parked before it go.
void park (std::unique_ptr<JuceInput> closed)
{
    // Made at the first park, after JUCE's leak counters, so it ends before them.
    static std::mutex mutex;
    // Holds one closed input at a time; assigning destroys the previous one, closing its JUCE
    // input only now that another has taken its place.
    static std::unique_ptr<JuceInput> parked;
    std::lock_guard<std::mutex> lock (mutex);
    parked = std::move (closed);
}

class SystemInput final : public MidiInputPort
{
public:
    SystemInput (const juce::MidiDeviceInfo& info, MidiInputPortCallback* callback)
    {
        // The relay is made first so openDevice can be given it as the callback; it carries this,
        // the port that callbacks report as their source.
        opened->relay = std::make_unique<InputRelay> (this, callback);
        opened->input = juce::MidiInput::openDevice (info.identifier, opened->relay.get());
        if (opened->input != nullptr)
        {
            // Started at once and kept running; messages reach the callback only after start().
            opened->input->start();
            park (nullptr); // this one keeps JUCE's thread running now
        }
    }

    ~SystemInput() override
    {
        // Detaching first means no callback reaches the target once the port is gone, even while
        // the parked input keeps running.
        opened->relay->detach();
        // An input that failed to open has nothing to keep running, so it is destroyed here rather
        // than parked.
        if (opened->input != nullptr)
            park (std::move (opened));
    }

    bool isOpen() const { return opened->input != nullptr; }
    void start() override { opened->relay->setDelivering (true); }
    void stop() override { opened->relay->setDelivering (false); }
    // Only called on an open port: openInput returns null rather than a port whose input failed to
    // open.
    juce::String getName() const override { return SystemMidiPorts::nameFromSystem (opened->input->getName()); }

private:
    std::unique_ptr<JuceInput> opened = std::make_unique<JuceInput>();
};

class SystemOutput final : public MidiOutputPort
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    juce::String getName() const override { return SystemMidiPorts::nameFromSystem (output->getName()); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (auto& d : devices)
        names.add (SystemMidiPorts::nameFromSystem (d.name));
    return names;
}
} // namespace

// Recovers names that the system gave as raw bytes, each stored as one character: every character
// up to 0xff is taken as a byte and the bytes go to textFromOutside. For example, bytes 43 61 66
// C3 A9 are decoded as one name instead of being shown as five separate characters.
juce::String SystemMidiPorts::nameFromSystem (const juce::String& bytesAsCharacters)
{
#if JUCE_WINDOWS
    return bytesAsCharacters; // Windows names its ports in UTF-16: text already
#endif
    std::string bytes;
    bool beyondAscii = false;
    for (auto p = bytesAsCharacters.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c > 0xff)
            return bytesAsCharacters; // not a name read byte by byte: it is text already
        beyondAscii = beyondAscii || c > 0x7f;
        bytes.push_back ((char) c);
    }
    // An all-ASCII name reads the same either way, so it skips decoding.
    if (! beyondAscii)
        return bytesAsCharacters;
    if (auto text = textFromOutside (bytes))
        return *text;

    // Fallback when textFromOutside gives nothing: ASCII bytes stay, and each higher byte becomes
    // one U+FFFD, so a name ending in a stray C3 byte ends in one replacement character.
    juce::String shown;
    for (auto c : bytes)
        shown += (unsigned char) c < 0x80 ? juce::String::charToString ((juce::juce_wchar) c)
                                          : juce::String::charToString ((juce::juce_wchar) 0xfffd);
    return shown;
}

juce::StringArray SystemMidiPorts::getInputNames() { return namesOf (juce::MidiInput::getAvailableDevices()); }
juce::StringArray SystemMidiPorts::getOutputNames() { return namesOf (juce::MidiOutput::getAvailableDevices()); }

juce::String SystemMidiPorts::addressFromIdentifier (const juce::String& identifier)
{
#if JUCE_LINUX
    // On Linux an identifier such as "24-0" becomes the address "24:0"; when decimalNumber rejects
    // either half, the address is empty.
    const auto client = identifier.upToFirstOccurrenceOf ("-", false, false);
    const auto port = identifier.fromFirstOccurrenceOf ("-", false, false);
    if (decimalNumber (client) && decimalNumber (port))
        return client + ":" + port;
#else
    juce::ignoreUnused (identifier);
#endif
    return {};
}

namespace
{
juce::StringArray addressesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray addresses;
    for (auto& d : devices)
        addresses.add (SystemMidiPorts::addressFromIdentifier (d.identifier));
    return addresses;
}
} // namespace

juce::StringArray SystemMidiPorts::getInputAddresses() { return addressesOf (juce::MidiInput::getAvailableDevices()); }
juce::StringArray SystemMidiPorts::getOutputAddresses() { return addressesOf (juce::MidiOutput::getAvailableDevices()); }

// One empty address per port, keeping addresses aligned with names for a system that has no
// addresses.
juce::StringArray MidiPortSystem::noAddresses (int count)
{
    juce::StringArray none;
    for (int i = 0; i < count; ++i)
        none.add ({});
    return none;
}

std::unique_ptr<MidiInputPort> SystemMidiPorts::openInput (int index, MidiInputPortCallback* callback)
{
    auto devices = juce::MidiInput::getAvailableDevices();
    // The device list is read afresh, so an index is only meaningful against a list taken at the
    // same moment; an index out of range gives null.
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;
    // A failed open still builds the port and then drops it; its destructor skips parking because
    // there is no input.
    auto input = std::make_unique<SystemInput> (devices[index], callback);
    if (! input->isOpen())
        return nullptr;
    return input;
}

std::unique_ptr<MidiOutputPort> SystemMidiPorts::openOutput (int index)
{
    auto devices = juce::MidiOutput::getAvailableDevices();
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;
    auto output = juce::MidiOutput::openDevice (devices[index].identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<SystemOutput> (std::move (output));
}

MidiSystemState SystemMidiPorts::reach()
{
#if JUCE_WINDOWS
    return midiSystemState(); // Windows' MIDI has no device node to look through
#else
    // With a sequencer device set, reachability is checked at that path; an empty one falls back
    // to the default check.
    return sequencerDevice.isEmpty() ? midiSystemState() : midiSystemStateAt (sequencerDevice);
#endif
}

juce::String unreachableMidiSystem (MidiPortSystem& ports)
{
    const auto reach = ports.reach();
    // Any listed port means the system is reachable in practice, so the sentence is returned only
    // when the check fails and both lists are empty.
    if (reach.isReachable() || ! ports.getInputNames().isEmpty() || ! ports.getOutputNames().isEmpty())
        return {};
    return reach.sentence;
}

//==============================================================================
// Virtual ports

// An opened virtual input: a queue and a delivery thread of its own, so that
// the callback runs as it would for a real port, never on the sender's thread.
class VirtualMidiSource::OpenInput final : public MidiInputPort
{
public:
    OpenInput (std::shared_ptr<VirtualMidiSource> src, MidiInputPortCallback* cb)
        : source (std::move (src)), callback (cb)
    {
        // Attached before the thread starts, and detached first in the destructor so send() stops
        // pushing before quit is set.
        source->attach (this);
        thread = std::thread ([this] { deliverLoop(); });
    }

    ~OpenInput() override
    {
        source->detach (this);
        {
            std::lock_guard<std::mutex> lock (mutex);
            // quit is set under the lock so the delivery loop cannot miss it between its check and
            // its wait.
            quit = true;
        }
        wake.notify_all();
        // join waits for any callback in progress to return before the members it uses are
        // destroyed.
        thread.join();
    }

    void start() override
    {
        std::lock_guard<std::mutex> lock (mutex);
        started = true;
    }

    void stop() override
    {
        std::unique_lock<std::mutex> lock (mutex);
        started = false;
        // Messages already queued are dropped, not delivered late after a restart.
        queue.clear();
        // A stopped input delivers nothing: wait until a delivery in progress has
        // returned, unless it is that delivery itself that stops the input.
        if (std::this_thread::get_id() != thread.get_id())
            drained.wait (lock, [this] { return ! delivering; });
    }

    juce::String getName() const override { return source->getName(); }

    void push (const juce::MidiMessage& message)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (! started || quit)
                return;
            // Messages pushed before start() or after stop() are dropped, not held.
            queue.push_back (message);
        }
        wake.notify_one();
    }

private:
    void deliverLoop()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            // The predicate covers spurious wake-ups and notifications sent before the wait began.
            wake.wait (lock, [this] { return quit || ! queue.empty(); });
            if (quit)
                return;
            auto message = std::move (queue.front());
            queue.pop_front();
            // delivering is set under the lock before it is released, so stop() sees the delivery
            // and waits on drained for it to end.
            delivering = true;
            // The lock is released for the callback so push() from other threads, and stop() from
            // the callback itself, are not blocked.
            lock.unlock();
            // A source that has vanished keeps its queued messages from reaching the callback.
            if (callback != nullptr && ! source->hasVanished())
                callback->handleIncomingMidiMessage (this, message);
            lock.lock();
            delivering = false;
            drained.notify_all();
        }
    }

    std::shared_ptr<VirtualMidiSource> source;
    MidiInputPortCallback* callback;
    std::mutex mutex;
    std::condition_variable wake, drained;
    std::deque<juce::MidiMessage> queue;
    bool started = false, quit = false, delivering = false;
    std::thread thread;
};

VirtualMidiSource::VirtualMidiSource (juce::String n) : name (std::move (n)) {}
VirtualMidiSource::~VirtualMidiSource() = default;

void VirtualMidiSource::send (const juce::MidiMessage& message)
{
    // Once vanish() has run, sends are dropped before any input is touched.
    if (vanished)
        return;
    std::lock_guard<std::mutex> lock (inputsMutex);
    // push runs under inputsMutex, so detach(), and with it an input's destruction, cannot happen
    // during this loop.
    for (auto* input : inputs)
        input->push (message);
}

void VirtualMidiSource::vanish()
{
    vanished = true;
}

void VirtualMidiSource::attach (OpenInput* input)
{
    std::lock_guard<std::mutex> lock (inputsMutex);
    inputs.push_back (input);
}

void VirtualMidiSource::detach (OpenInput* input)
{
    std::lock_guard<std::mutex> lock (inputsMutex);
    inputs.erase (std::remove (inputs.begin(), inputs.end(), input), inputs.end());
}

VirtualMidiSink::VirtualMidiSink (juce::String n, Receiver r) : name (std::move (n)), receiver (std::move (r)) {}

void VirtualMidiSink::deliver (const juce::MidiMessage& message)
{
    // The receiver runs on the sender's thread with no queue, unlike a virtual input.
    if (! vanished && receiver)
        receiver (message);
}

namespace
{
class VirtualOutput final : public MidiOutputPort
{
public:
    explicit VirtualOutput (std::shared_ptr<VirtualMidiSink> s) : sink (std::move (s)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { sink->deliver (message); }
    juce::String getName() const override { return sink->getName(); }

private:
    std::shared_ptr<VirtualMidiSink> sink;
};
} // namespace

std::shared_ptr<VirtualMidiSource> VirtualMidiPorts::addSource (const juce::String& name)
{
    auto source = std::make_shared<VirtualMidiSource> (name);
    std::lock_guard<std::mutex> lock (mutex);
    sources.push_back (source);
    return source;
}

std::shared_ptr<VirtualMidiSink> VirtualMidiPorts::addSink (const juce::String& name, VirtualMidiSink::Receiver receiver)
{
    auto sink = std::make_shared<VirtualMidiSink> (name, std::move (receiver));
    std::lock_guard<std::mutex> lock (mutex);
    sinks.push_back (sink);
    return sink;
}

void VirtualMidiPorts::remove (const std::shared_ptr<VirtualMidiSource>& source)
{
    // Marked vanished before leaving the list, so ports already open on it stop delivering even
    // though they still hold it.
    source->vanish();
    std::lock_guard<std::mutex> lock (mutex);
    sources.erase (std::remove (sources.begin(), sources.end(), source), sources.end());
}

void VirtualMidiPorts::remove (const std::shared_ptr<VirtualMidiSink>& sink)
{
    sink->vanish();
    std::lock_guard<std::mutex> lock (mutex);
    sinks.erase (std::remove (sinks.begin(), sinks.end(), sink), sinks.end());
}

juce::StringArray VirtualMidiPorts::getInputNames()
{
    std::lock_guard<std::mutex> lock (mutex);
    juce::StringArray names;
    for (auto& s : sources)
        names.add (s->getName());
    return names;
}

juce::StringArray VirtualMidiPorts::getOutputNames()
{
    std::lock_guard<std::mutex> lock (mutex);
    juce::StringArray names;
    for (auto& s : sinks)
        names.add (s->getName());
    return names;
}

std::unique_ptr<MidiInputPort> VirtualMidiPorts::openInput (int index, MidiInputPortCallback* callback)
{
    std::shared_ptr<VirtualMidiSource> source;
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (! juce::isPositiveAndBelow (index, (int) sources.size()))
            return nullptr;
        // Copied out under the lock so that opening, which starts a thread, runs without holding
        // the list's mutex.
        source = sources[(size_t) index];
    }
    // A vanished source, or one whose isFailingToOpen() is true, gives null just as a device that
    // cannot be opened would.
    if (source->hasVanished() || source->isFailingToOpen())
        return nullptr;
    return std::make_unique<VirtualMidiSource::OpenInput> (source, callback);
}

std::unique_ptr<MidiOutputPort> VirtualMidiPorts::openOutput (int index)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! juce::isPositiveAndBelow (index, (int) sinks.size()))
        return nullptr;
    auto sink = sinks[(size_t) index];
    if (sink->hasVanished() || sink->isFailingToOpen())
        return nullptr;
    return std::make_unique<VirtualOutput> (sink);
}

//==============================================================================
juce::StringArray CombinedMidiPorts::getInputNames()
{
    auto names = first.getInputNames();
    names.addArray (second.getInputNames());
    return names;
}

juce::StringArray CombinedMidiPorts::getOutputNames()
{
    auto names = first.getOutputNames();
    names.addArray (second.getOutputNames());
    return names;
}

juce::StringArray CombinedMidiPorts::getInputAddresses()
{
    auto addresses = first.getInputAddresses();
    addresses.addArray (second.getInputAddresses());
    return addresses;
}

juce::StringArray CombinedMidiPorts::getOutputAddresses()
{
    auto addresses = first.getOutputAddresses();
    addresses.addArray (second.getOutputAddresses());
    return addresses;
}

std::unique_ptr<MidiInputPort> CombinedMidiPorts::openInput (int index, MidiInputPortCallback* callback)
{
    // Indexes run through the first system's inputs, then the second's: with 3 first inputs, index
    // 4 opens the second's input 1. The count is read afresh, so it must match the list the index
    // came from.
    const int firstCount = first.getInputNames().size();
    return index < firstCount ? first.openInput (index, callback) : second.openInput (index - firstCount, callback);
}

std::unique_ptr<MidiOutputPort> CombinedMidiPorts::openOutput (int index)
{
    // Same split of indexes as openInput, counted over outputs.
    const int firstCount = first.getOutputNames().size();
    return index < firstCount ? first.openOutput (index) : second.openOutput (index - firstCount);
}

MidiSystemState CombinedMidiPorts::reach()
{
    const auto firstReach = first.reach();
    // The first unreachable state is reported; the second system is checked only when the first is
    // reachable.
    return firstReach.isReachable() ? second.reach() : firstReach;
}

//==============================================================================
namespace
{
// Atomic so that a system installed on one thread is seen whole from others; it is not owned here.
std::atomic<MidiPortSystem*> installedPorts { nullptr };
}

MidiPortSystem& midiPorts()
{
    if (auto* ports = installedPorts.load())
        return *ports;
    // Built on first use when nothing is installed; setMidiPorts(nullptr) returns to it.
    static SystemMidiPorts systemPorts;
    return systemPorts;
}

void setMidiPorts (MidiPortSystem* system)
{
    installedPorts = system;
}
