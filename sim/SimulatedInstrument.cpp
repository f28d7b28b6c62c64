/*
 * Simulates the instrument on a thread of its own. receive only queues the program's messages.
 * runLoop takes them off under the one mutex and hands each SysEx to the boot loader or firmware
 * handler, which queue their answers through answer and schedule into an outbox kept in due order.
 * The same loop sends each answer when its time comes and beats Active Sensing on a fixed grid.
 * Between passes it sleeps until the earlier of the two, or until new input arrives. sendNow
 * records and traces each message and passes it to the sender that attachTo installs.
 */
#include "SimulatedInstrument.h"

#include "device/Settings.h"
#include "device/SysEx.h"

#include <cstring>

namespace
{
juce::MidiMessage sysEx (const uint8_t* bytes, int size) { return juce::MidiMessage (bytes, size, 0.0); }

juce::MidiMessage frame (uint8_t sequence, uint8_t command, const uint8_t* payload, int n, bool packed = false)
{
    SysExBuffer buffer;
    buffer.buildWithSequence (sequence, command, payload, n, 0x01, packed);
    return sysEx (buffer.getData(), buffer.size());
}

juce::MidiMessage activeSensing() { return juce::MidiMessage (0xfe); }

// Matches the six-byte MIDI Universal Non-Real-Time identity request; byte 2, the device ID, is
// not looked at, so a request to any ID is answered.
bool isIdentityRequest (const uint8_t* d, int size)
{
    return size == 6 && d[0] == 0xf0 && d[1] == 0x7e && d[3] == 0x06 && d[4] == 0x01 && d[5] == 0xf7;
}
} // namespace

// Everything runLoop reads is set before the thread starts on the last line. A default File means
// no trace; otherwise the trace's folder is created and the file opened for appending, so runs add
// to one file.
SimulatedInstrument::SimulatedInstrument (SimulatorOptions opts) : options (std::move (opts))
{
    inBootLoader = options.startInBootLoader;
    startTime = juce::Time::getMillisecondCounter();
    if (options.trace != juce::File())
    {
        options.trace.getParentDirectory().createDirectory();
        traceStream = std::fopen (options.trace.getFullPathName().toRawUTF8(), "a");
    }
    thread = std::thread ([this] { runLoop(); });
}

// quit is set under the lock so runLoop's wait predicate sees it, and the thread is joined before
// the trace stream it writes to is closed.
SimulatedInstrument::~SimulatedInstrument()
{
    unplug();
    {
        std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }
    wake.notify_all();
    thread.join();
    if (traceStream != nullptr)
        std::fclose (traceStream);
}

// The sink's callback only queues through receive; the sender holds its own copy of the source
// pointer until unplug replaces it.
void SimulatedInstrument::attachTo (VirtualMidiPorts& ports)
{
    attachedPorts = &ports;
    source = ports.addSource (portName);
    sink = ports.addSink (portName, [this] (const juce::MidiMessage& m) { receive (m); });
    auto out = source;
    setSender ([out] (const juce::MidiMessage& m) { out->send (m); });
}

void SimulatedInstrument::unplug()
{
    if (attachedPorts == nullptr)
        return;
    attachedPorts->remove (source);
    attachedPorts->remove (sink);
    attachedPorts = nullptr;
    setSender ({});
}

void SimulatedInstrument::setSender (Sender s)
{
    std::lock_guard<std::mutex> lock (mutex);
    sender = std::move (s);
}

void SimulatedInstrument::receive (const juce::MidiMessage& message)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        inbox.push_back (message);
    }
    wake.notify_all();
}

// The change runs with the mutex held, so it must not call any other locking method of this
// object.
void SimulatedInstrument::updateOptions (const std::function<void (SimulatorOptions&)>& change)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        change (options);
    }
    wake.notify_all();
}

SimulatorOptions SimulatedInstrument::getOptions() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return options;
}

uint8_t SimulatedInstrument::storedSetting (int index) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return settings[(size_t) index];
}

void SimulatedInstrument::storeSetting (int index, uint8_t value)
{
    std::lock_guard<std::mutex> lock (mutex);
    settings[(size_t) index] = value;
}

bool SimulatedInstrument::isInBootLoader() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return inBootLoader;
}

std::array<uint8_t, 4> SimulatedInstrument::firmwareVersion() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return { options.version[0], options.version[1], options.version[2], options.version[3] };
}

std::vector<juce::MidiMessage> SimulatedInstrument::receivedMessages() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return received;
}

std::vector<juce::MidiMessage> SimulatedInstrument::sentMessages() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return sent;
}

//==============================================================================
void SimulatedInstrument::runLoop()
{
    std::unique_lock<std::mutex> lock (mutex);
    // Active Sensing keeps a fixed beat: beat k is due at its place on the grid,
    // every odd one `activeSensingJitterMs` late (the worst that jitter does:
    // long and short gaps by turns).
    auto beatGrid = startTime + (juce::uint32) options.activeSensingIntervalMs;
    juce::uint32 beatNumber = 0;
    // Example with start 1000, interval 300 and jitter 50: beats are due at 1300, 1650, 1900,
    // 2250, gaps of 350 and 250 by turns.
    const auto beatDue = [&] { return beatGrid + ((beatNumber & 1) != 0 ? (juce::uint32) options.activeSensingJitterMs : 0u); };

    while (! quit)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const bool sensing = ! inBootLoader && ! options.noActiveSensing;

        // Due work first: answers whose time has come, then Active Sensing.
        while (! outbox.empty() && (juce::int32) (now - outbox.front().due) >= 0)
        {
            // The sender is called with the mutex held. Comparing the signed difference keeps the
            // test right when the 32-bit millisecond counter wraps round.
            sendNow (outbox.front().message);
            outbox.pop_front();
        }
        if ((juce::int32) (now - beatDue()) >= 0)
        {
            if (sensing)
                sendNow (activeSensing());
            ++beatNumber;
            // On the grid: a late wake-up must not stretch the next gap too.
            const auto interval = (juce::uint32) options.activeSensingIntervalMs;
            beatGrid += interval;
            // Example with interval 300: a beat due at 1300 but woken at 1700 moves the grid to
            // 1600, already past, so it restarts at 2000 rather than firing again at once.
            if ((juce::int32) (now - beatGrid) >= 0)
                beatGrid = now + interval;
        }
        while (! inbox.empty())
        {
            auto message = std::move (inbox.front());
            inbox.pop_front();
            handle (message);
        }

        auto deadline = beatDue();
        if (! outbox.empty() && (juce::int32) (outbox.front().due - deadline) < 0)
            deadline = outbox.front().due;
        // Measured against a fresh counter, since handling may have taken time; zero or less sends
        // the loop round again without waiting, which is how an answer with no delay goes out on
        // the next pass.
        const auto waitMs = (juce::int32) (deadline - juce::Time::getMillisecondCounter());
        if (waitMs > 0)
            wake.wait_for (lock, std::chrono::milliseconds (waitMs), [this] { return quit || ! inbox.empty(); });
    }
}

void SimulatedInstrument::handle (const juce::MidiMessage& message)
{
    trace ("in", message);
    received.push_back (message);

    const auto* d = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 1 || d[0] != 0xf0)
        return; // the instrument plays notes; the simulation has nothing to do with them

    if (inBootLoader)
        handleBootLoaderMessage (d, size);
    else
        handleFirmwareMessage (d, size);
}

// The minimum of 10 bytes reaches the command at d[8] and the closing F7.
void SimulatedInstrument::handleFirmwareMessage (const uint8_t* d, int size)
{
    if (isIdentityRequest (d, size))
    {
        answerIdentityRequest (options);
        return;
    }

    // Our frame: F0 00 i1 i2 04 b seq n command ... F7
    if (size < 10 || std::memcmp (d + 1, manufacturerId, 3) != 0 || d[size - 1] != 0xf7)
        return;
    const uint8_t sequence = d[6];
    const uint8_t command = d[8];

    if (command == 0x00)
    {
        // Restart into the boot loader; the firmware (and its Active Sensing) stops.
        inBootLoader = true;
        outbox.clear();
        return;
    }

    if (handlePresetMessage (d, size))
        return;

    // settingsTable and settings run in step by index, and the first entry whose set or get
    // command matches decides. A set needs 11 bytes so that d[9] is data and not the F7; it is
    // stored without a reply.
    for (size_t i = 0; i < settingsTable.size(); ++i)
    {
        const auto& info = settingsTable[i];
        if (command == info.setCommand && size >= 11)
        {
            settings[i] = d[9];
            return;
        }
        if (command == info.getCommand)
        {
            // A negative limit means none; with a limit of 2, the first two gets are answered and
            // later ones are not.
            if (options.noReply || (options.answerLimit >= 0 && getsAnswered >= options.answerLimit))
                return;
            ++getsAnswered;
            const uint8_t replyCommand = options.wrongCommand ? info.getCommand : info.setCommand;
            answer (frame (sequence, replyCommand, &settings[i], 1), options);
            return;
        }
    }
}

// The reply is 17 bytes: header, three maker bytes, two family bytes, two member bytes, four
// version bytes, F7. In the boot loader the member bytes are fixed rather than taken from the
// options.
void SimulatedInstrument::answerIdentityRequest (const SimulatorOptions& opts)
{
    if (opts.noIdentity)
        return;
    static constexpr uint8_t foreignMaker[3] = { 0x00, 0x20, 0x33 };
    const uint8_t* maker = opts.foreignMaker ? foreignMaker : manufacturerId;
    const uint8_t member0 = inBootLoader ? 0x01 : opts.member[0];
    const uint8_t member1 = inBootLoader ? 0x03 : opts.member[1];
    const uint8_t reply[17] = { 0xf0, 0x7e, opts.deviceId, 0x06, 0x02, maker[0], maker[1], maker[2], 0x04, 0x00,
                                member0, member1, opts.version[0], opts.version[1], opts.version[2], opts.version[3],
                                0xf7 };
    // The cut copy keeps the first 12 bytes, through the member bytes, and closes with F7, so the
    // version is missing.
    if (opts.truncatedIdentity)
    {
        uint8_t cut[13];
        std::memcpy (cut, reply, 12);
        cut[12] = 0xf7;
        answer (sysEx (cut, 13), opts);
        return;
    }
    answer (sysEx (reply, 17), opts);
}

// Noise and the oversize frame get the same delay as the answer; since schedule puts a message
// after others due at the same time, they reach the program first, in this order.
void SimulatedInstrument::answer (const juce::MidiMessage& message, const SimulatorOptions& opts)
{
    if (opts.noise)
    {
        // A player on the keys, and a SysEx of the instrument's that answers nothing.
        schedule (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), opts.replyDelayMs);
        const uint8_t unrelated = 0x2a;
        schedule (frame (outgoingSequence++ & 0x7f, 0x30, &unrelated, 1), opts.replyDelayMs);
        schedule (juce::MidiMessage::noteOff (1, 60), opts.replyDelayMs);
    }
    if (opts.oversize)
    {
        uint8_t big[60];
        std::memset (big, 0x11, sizeof (big));
        big[0] = 0xf0;
        std::memcpy (big + 1, manufacturerId, 3);
        big[4] = 0x04, big[5] = 0x01, big[6] = 0x00, big[7] = 0x30, big[8] = 0x16;
        big[59] = 0xf7;
        schedule (sysEx (big, 60), opts.replyDelayMs);
    }
    schedule (message, opts.replyDelayMs);
}

// Walks back from the end to keep the outbox in due order, using the wrap-safe signed difference;
// a message goes after any with an equal due time. Example: dues 100, 200, 200 and a new 150 give
// 100, 150, 200, 200. A negative delay counts as zero.
void SimulatedInstrument::schedule (const juce::MidiMessage& message, int delayMs)
{
    const auto due = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, delayMs);
    auto it = outbox.end();
    while (it != outbox.begin() && (juce::int32) (std::prev (it)->due - due) > 0)
        --it;
    outbox.insert (it, { due, message });
    wake.notify_all();
}

void SimulatedInstrument::sendNow (const juce::MidiMessage& message)
{
    trace ("out", message);
    if (! message.isActiveSense())
        sent.push_back (message);
    if (sender)
        sender (message);
}

void SimulatedInstrument::trace (const char* direction, const juce::MidiMessage& message)
{
    if (traceStream == nullptr)
        return;
    juce::String line;
    line << (juce::int64) (juce::Time::getMillisecondCounter() - startTime) << ' ' << direction << ' '
         << juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1).toUpperCase() << '\n';
    // Flushed line by line for readers in other processes, but not synced to
    // the disk: an fsync per message would slow a firmware update tenfold.
    std::fputs (line.toRawUTF8(), traceStream);
    std::fflush (traceStream);
}
