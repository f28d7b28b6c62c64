/*
 * listPorts and detect print either plain lines or one JSON object, and ask why the MIDI system is
 * unreachable before calling anything absent. detect tries the running firmware first and the boot
 * loader only after. monitor connects with a callback that queues each incoming message from the
 * input's thread; the main thread drains the queue at least every 100 ms, prints each message with
 * seconds since start, and folds Active Sensing into counts, until StopWatch reports a caught
 * signal.
 */
#include "Commands.h"

#include "MessageText.h"
#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/InstrumentLink.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Console.h"
#include "platform/MidiPorts.h"

#include <deque>
#include <mutex>
#include <utility>

// The ports and the instrument on them: list, detect, monitor.

namespace
{
juce::var portJson (int index, const juce::String& name, const juce::String& address = {})
{
    auto* port = new juce::DynamicObject();
    port->setProperty ("index", index);
    port->setProperty ("name", name);
    // The address key appears only for ports that have one.
    if (address.isNotEmpty())
        port->setProperty ("address", address);
    return juce::var (port);
}
} // namespace

ExitCode Commands::listPorts (bool asJson)
{
    auto& ports = midiPorts();
    // No ports, and none could be: say why rather than list "(none)".
    if (const auto problem = unreachableMidiSystem (ports); problem.isNotEmpty())
        return fail (ExitCode::noMidiSystem, problem);
    struct Listing
    {
        const char* key;
        const char* heading;
        juce::StringArray names, addresses;
    };
    // addresses[i] is read beside each name; a StringArray gives an empty string past its end,
    // which prints as no address.
    const Listing listings[] { { "inputs", "MIDI inputs:", ports.getInputNames(), ports.getInputAddresses() },
                               { "outputs", "MIDI outputs:", ports.getOutputNames(), ports.getOutputAddresses() } };
    if (asJson)
    {
        auto* object = new juce::DynamicObject();
        // The var owns the object from here; properties added through the raw pointer still land
        // in json.
        const juce::var json (object);
        for (auto& listing : listings)
        {
            juce::Array<juce::var> list;
            for (int i = 0; i < listing.names.size(); ++i)
                list.add (portJson (i, listing.names[i], listing.addresses[i]));
            object->setProperty (listing.key, list);
        }
        print (juce::JSON::toString (json));
        return ExitCode::done;
    }
    // An address (ALSA's client:port) in brackets after the name.
    for (auto& listing : listings)
    {
        print (listing.heading);
        if (listing.names.isEmpty())
            print ("  (none)");
        for (int i = 0; i < listing.names.size(); ++i)
            print ("  " + juce::String (i) + ": " + listing.names[i]
                   + (listing.addresses[i].isEmpty() ? juce::String() : "  [" + listing.addresses[i] + "]"));
    }
    return ExitCode::done;
}

ExitCode Commands::detect (bool asJson)
{
    InstrumentLink link;
    const bool running = link.connect();
    // The boot loader is asked only when the firmware did not answer.
    const bool inBootLoader = ! running && link.connect (InstrumentLink::Target::bootLoader);
    const auto v = link.firmwareVersion();

    if (asJson)
    {
        auto* object = new juce::DynamicObject();
        const juce::var json (object);
        object->setProperty ("found", running || inBootLoader);
        if (running || inBootLoader)
        {
            const auto& state = deviceState();
            object->setProperty ("state", running ? "firmware" : "boot-loader");
            object->setProperty ("input", portJson (state.inputDeviceIndex, link.getInputName()));
            object->setProperty ("output", portJson (state.outputDeviceIndex, link.getOutput()->getName()));
        }
        if (running)
        {
            object->setProperty ("firmware", HWUpdater::versionText (v));
            object->setProperty ("outdated", HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]));
        }
        print (juce::JSON::toString (json));
        // Not found still prints the JSON with found false on the standard output, while notFound
        // adds its sentence and exit code.
        return running || inBootLoader ? ExitCode::done : notFound();
    }

    if (running)
    {
        print ("Quarzwell found: " + link.describePorts() + ".");
        print ("Firmware version: " + HWUpdater::versionText (v)
               + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3])
                      ? " (outdated: \"quarzwell firmware update\" installs the release)"
                      : " (current)"));
        return ExitCode::done;
    }
    // An update that stopped half way leaves the instrument in its boot loader.
    if (inBootLoader)
    {
        print ("Quarzwell found in its boot loader: " + link.describePorts() + ".");
        print ("It waits for a firmware: run \"quarzwell firmware update\".");
        // Unlike connect, detect counts the boot loader as found and returns done.
        return ExitCode::done;
    }
    return notFound();
}

namespace
{
// Messages handed from the input's thread to the printing one.
class MessageQueue
{
public:
    struct Entry
    {
        double receivedMs;
        juce::MidiMessage message;
    };

    void push (const juce::MidiMessage& message)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            entries.push_back ({ juce::Time::getMillisecondCounterHiRes(), message });
        }
        // Signalled after the lock is released; the event keeps a signal until a wait takes it, so
        // a message pushed between takes makes the next wait return at once.
        arrived.signal();
    }

    std::deque<Entry> takeAll (int waitMs)
    {
        arrived.wait (waitMs);
        const std::lock_guard<std::mutex> lock (mutex);
        // Swaps in an empty deque, so the lock is held only for the swap and printing happens
        // without it; a timeout returns an empty deque.
        return std::exchange (entries, {});
    }

private:
    std::mutex mutex;
    std::deque<Entry> entries;
    juce::WaitableEvent arrived;
};
} // namespace

ExitCode Commands::monitor (bool raw)
{
    MessageQueue queue;
    // Runs on the input's thread, so it only queues.
    InstrumentLink link ([&queue] (const juce::MidiMessage& m) { queue.push (m); });
    if (! link.connect() && ! link.connect (InstrumentLink::Target::bootLoader))
        return notFound();

    const console::StopWatch stopWatch;

    print ("Listening to the Quarzwell on " + link.describePorts() + ". Ctrl-C stops.");
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    auto line = [&] (double atMs, const char* direction, const juce::String& text) {
        // Seconds since start, three decimals, padded to nine: 12.3456 s after start prints as "
        // 12.346".
        print (juce::String ((atMs - startMs) / 1000.0, 3).paddedLeft (' ', 9) + "  " + direction + "  " + text);
    };

    // Active Sensing comes four times a second: counted, and told when
    // something else comes, every few seconds, and at the end.
    constexpr double sensingReportMs = 5000;
    int sensingCount = 0;
    double sensingSinceMs = startMs;
    auto reportSensing = [&] (double atMs) {
        // With nothing counted no line prints, but the span still restarts from atMs; 20 messages
        // over 5 s read "Active Sensing x20 in 5.0 s".
        if (sensingCount > 0)
            line (atMs, "from", (raw ? juce::String ("FE") : juce::String ("Active Sensing")) + " x"
                                    + juce::String (sensingCount) + " in "
                                    + juce::String ((atMs - sensingSinceMs) / 1000.0, 1) + " s");
        sensingCount = 0;
        sensingSinceMs = atMs;
    };

    // One request, so that the exchange is seen from its first message.
    const juce::MidiMessage request (HWDetector::identityRequest, (int) sizeof (HWDetector::identityRequest));
    HWDetector::sendIdentityRequest (*link.getOutput());
    line (juce::Time::getMillisecondCounterHiRes(), "to  ", raw ? hexOf (request) : describeMessage (request));

    int received = 0;
    while (console::StopWatch::caught() == console::StopWatch::Request::none)
    {
        // A wait of at most 100 ms bounds how long a caught signal goes unnoticed.
        for (auto& entry : queue.takeAll (100))
        {
            ++received;
            if (entry.message.isActiveSense())
            {
                ++sensingCount;
                continue;
            }
            // The pending sensing count is printed before this message, so lines stay in arrival
            // order.
            reportSensing (entry.receivedMs);
            line (entry.receivedMs, "from", raw ? hexOf (entry.message) : describeMessage (entry.message));
        }
        // A report every five seconds even when only Active Sensing comes.
        if (juce::Time::getMillisecondCounterHiRes() - sensingSinceMs >= sensingReportMs)
            reportSensing (juce::Time::getMillisecondCounterHiRes());
    }
    reportSensing (juce::Time::getMillisecondCounterHiRes());

    // The count includes each Active Sensing message.
    print ("Stopped: " + juce::String (received) + (received == 1 ? " message" : " messages") + " from the instrument.");
    return ExitCode::done;
}

