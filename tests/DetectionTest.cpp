#include "TestSupport.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/PortSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testing_support;

namespace
{
// One detection run without a window, with every progress value it reported.
struct RunResult
{
    bool found;
    std::vector<double> progress;
    std::string output; // what it wrote to the standard output
};

RunResult detectOnce (const juce::StringArray& knownOutputs = {})
{
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    RunResult result;
    ::testing::internal::CaptureStdout();
    {
        HWDetector::DetectionRun run (knownOutputs);
        run.run ([&] (double p) { result.progress.push_back (p); });
    }
    result.output = ::testing::internal::GetCapturedStdout();
    result.found = deviceState().instrumentFound;
    return result;
}

int identityRequestsReceived (const SimulatedInstrument& instrument)
{
    int count = 0;
    for (auto& m : instrument.receivedMessages())
        if (bytesOf (m) == std::vector<uint8_t> (HWDetector::identityRequest, HWDetector::identityRequest + 6))
            ++count;
    return count;
}

// The bar of a run that found nothing: full after the ten slices of its wait.
const std::vector<double> fullProgress { 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0 };

void expectProgress (const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-9) << "progress value " << i;
}

// An output that only counts what is sent to it.
struct SilentOutput
{
    SilentOutput (VirtualMidiPorts& ports, const juce::String& name)
    {
        ports.addSink (name, [this] (const juce::MidiMessage&) { ++received; });
    }
    std::atomic<int> received { 0 };
};
} // namespace

TEST (Detection, NoOutputAtAllEndsAtOnceWithProgressZero)
{
    VirtualMidiPorts ports;
    ports.addSource ("Lonely input");
    setMidiPorts (&ports);
    auto result = detectOnce();
    setMidiPorts (nullptr);

    EXPECT_FALSE (result.found);
    expectProgress (result.progress, { 0.0 });
}

TEST (Detection, FindsTheInstrumentAndRecordsPortsAndVersion)
{
    VirtualMidiPorts ports;
    ports.addSource ("Broken input")->setFailsToOpen (true);
    ports.addSource ("Keyboard");
    SimulatorOptions options;
    options.version[2] = 7;
    SimulatedInstrument instrument (options);
    instrument.attachTo (ports); // its input is the third, its output the first
    setMidiPorts (&ports);

    auto result = detectOnce();
    setMidiPorts (nullptr);

    ASSERT_TRUE (result.found);
    EXPECT_EQ (deviceState().inputDeviceIndex, 2);
    EXPECT_EQ (deviceState().outputDeviceIndex, 0);
    uint8_t a, b, c, d;
    HWDetector::getFirmwareVersion (a, b, c, d);
    EXPECT_EQ (std::vector<int> ({ a, b, c, d }), std::vector<int> ({ 1, 0, 7, 1 }));
    expectProgress (result.progress, { 0.0 });
    // One output asked, its one request answered: nothing to confirm.
    EXPECT_EQ (identityRequestsReceived (instrument), 1);
    EXPECT_NE (result.output.find ("Unable to open 0 \n"), std::string::npos);
    EXPECT_NE (result.output.find ("Device family member2 : 1 !\n"), std::string::npos);
}

TEST (Detection, AReplyOnAnotherDevicesInputIsTakenWithTheOutputThatReachesIt)
{
    // The instrument is asked through "Desk Out" (the second output) and answers
    // on "Other In", which belongs to no output at all.
    VirtualMidiPorts ports;
    ports.addSource ("Desk In");
    SimulatedInstrument instrument;
    auto otherIn = ports.addSource ("Other In");
    SilentOutput silent (ports, "Silent Out");
    ports.addSink ("Desk Out", [&] (const juce::MidiMessage& m) { instrument.receive (m); });
    instrument.setSender ([otherIn] (const juce::MidiMessage& m) { otherIn->send (m); });
    setMidiPorts (&ports);

    auto result = detectOnce();
    setMidiPorts (nullptr);

    ASSERT_TRUE (result.found);
    EXPECT_EQ (deviceState().inputDeviceIndex, 1);
    EXPECT_EQ (deviceState().outputDeviceIndex, 1);
    expectProgress (result.progress, { 0.0 });
    // The silent output, tried first, was asked in the first round and once
    // more on its own, which went unanswered.
    EXPECT_EQ (silent.received, 2);
}

TEST (Detection, BehindSilentOutputsTheInstrumentConfirmsItsPair)
{
    // Two silent outputs leave two requests that a late reply could still
    // answer: the instrument's own output must bring three replies before its
    // pair is taken. Its port of the same name is asked, the silent ones never again.
    for (const int replyDelay : { 0, 300 })
    {
        SCOPED_TRACE (replyDelay);
        VirtualMidiPorts ports;
        SilentOutput first (ports, "Midi Through Port-0"), second (ports, "Midi Through Port-1");
        SimulatorOptions options;
        options.replyDelayMs = replyDelay;
        SimulatedInstrument instrument (options);
        instrument.attachTo (ports);
        setMidiPorts (&ports);

        auto result = detectOnce();
        setMidiPorts (nullptr);

        ASSERT_TRUE (result.found);
        EXPECT_EQ (deviceState().outputDeviceIndex, 2);
        EXPECT_EQ (deviceState().inputDeviceIndex, 0);
        EXPECT_EQ (identityRequestsReceived (instrument), 1 + 3);
        EXPECT_EQ (first.received, 1);
        EXPECT_EQ (second.received, 1);
    }
}

TEST (Detection, ALateReplyToTheFirstRoundIsNotTakenForAnotherOutput)
{
    // The instrument is reached by two outputs: its own and, later, a thru
    // box that hands each message on 250 ms late. A silent output is listed
    // first and no output has the name of the instrument's input, so the
    // silent one is tried first: the reply to the thru box's request of the
    // first round comes while it is asked, and must not be taken for its answer.
    VirtualMidiPorts ports;
    SimulatorOptions options;
    options.replyDelayMs = 50;
    SimulatedInstrument instrument (options);
    auto synthIn = ports.addSource ("Synth In");
    instrument.setSender ([synthIn] (const juce::MidiMessage& m) { synthIn->send (m); });
    SilentOutput silent (ports, "Silent Out");
    std::vector<std::thread> thruDeliveries;
    ports.addSink ("Thru Out", [&] (const juce::MidiMessage& m) {
        thruDeliveries.emplace_back ([&instrument, m] {
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
            instrument.receive (m);
        });
    });
    ports.addSink ("Synth Out", [&] (const juce::MidiMessage& m) { instrument.receive (m); });
    setMidiPorts (&ports);

    auto result = detectOnce();
    setMidiPorts (nullptr);
    for (auto& delivery : thruDeliveries)
        delivery.join();

    ASSERT_TRUE (result.found);
    EXPECT_EQ (deviceState().inputDeviceIndex, 0);
    EXPECT_NE (deviceState().outputDeviceIndex, 0) << "the silent output was taken for the instrument's";
    // The first round, then once more alone and again after the late reply.
    EXPECT_EQ (silent.received, 3);
}

TEST (Detection, RepliesThatAreTakenOrRefused)
{
    struct Case
    {
        const char* options;
        bool found;
    };
    const Case cases[] = {
        { "", true },
        { "device-id=127", true },
        { "device-id=5", false },          // ours, but not a device id that is accepted
        { "foreign-maker", false },
        { "member=1.2", false },
        { "no-identity", false },
        { "truncated-identity", false },   // never read: as if nothing came
        { "noise", true },                 // notes and a settings SysEx are ignored
        { "oversize", true },
        { "late-reply=300", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        SimulatorOptions options;
        juce::String error;
        ASSERT_TRUE (SimulatorOptions::parse (c.options, options, error)) << error;
        SimulatedRig rig (options);

        auto result = detectOnce();
        EXPECT_EQ (result.found, c.found);
        // One output: one request, whatever the answer.
        EXPECT_EQ (identityRequestsReceived (rig.instrument), 1);
        if (! c.found)
            expectProgress (result.progress, fullProgress);
        else
            EXPECT_LT (result.progress.back(), 1.0) << "the bar is full only when nothing answered";
    }
}

TEST (Detection, OutputsKnownBeforeAreNotAsked)
{
    VirtualMidiPorts ports;
    SilentOutput through (ports, "Midi Through Port-0");
    SimulatedInstrument instrument;
    instrument.attachTo (ports);
    setMidiPorts (&ports);

    // Both known: nothing goes out, and nothing is found.
    auto none = detectOnce ({ "Quarzwell Simulator", "Midi Through Port-0" });
    EXPECT_FALSE (none.found);
    expectProgress (none.progress, { 0.0 });
    EXPECT_EQ (through.received, 0);
    EXPECT_EQ (identityRequestsReceived (instrument), 0);

    // The through port known: only the instrument is asked.
    auto found = detectOnce ({ "Midi Through Port-0" });
    setMidiPorts (nullptr);
    EXPECT_TRUE (found.found);
    EXPECT_EQ (through.received, 0);
    EXPECT_EQ (identityRequestsReceived (instrument), 1);
}

TEST (Detection, PortsUnknownToAListAreCountedByName)
{
    struct Case
    {
        juce::StringArray known, names;
        std::vector<int> unknown;
    };
    const Case cases[] = {
        { {}, { "A", "B" }, { 0, 1 } },
        { { "A" }, { "A", "B" }, { 1 } },
        { { "B", "A" }, { "A", "B" }, {} },         // the order does not matter
        { { "A" }, { "A", "A" }, { 1 } },           // a second port of a known name is new
        { { "A", "A" }, { "A" }, {} },
        { { "C" }, { "A" }, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.known.joinIntoString (",") + " / " + c.names.joinIntoString (","));
        EXPECT_EQ (HWDetector::unknownPorts (c.known, c.names), c.unknown);
    }
}

TEST (Detection, AFailedRunKeepsTheLastSuccessButClearsFound)
{
    {
        SimulatedRig rig;
        ASSERT_TRUE (detectOnce().found);
    }
    const int input = deviceState().inputDeviceIndex, output = deviceState().outputDeviceIndex;
    uint8_t before[4];
    deviceState().loadFirmwareVersion (before);

    SimulatorOptions silent;
    silent.noIdentity = true;
    silent.version[0] = 9;
    VirtualMidiPorts ports;
    ports.addSource ("Extra");
    SimulatedInstrument instrument (silent);
    instrument.attachTo (ports);
    setMidiPorts (&ports);
    EXPECT_FALSE (detectOnce().found);
    setMidiPorts (nullptr);

    EXPECT_FALSE (deviceState().instrumentFound);
    EXPECT_EQ (deviceState().inputDeviceIndex, input);
    EXPECT_EQ (deviceState().outputDeviceIndex, output);
    uint8_t after[4];
    deviceState().loadFirmwareVersion (after);
    EXPECT_EQ (std::vector<uint8_t> (after, after + 4), std::vector<uint8_t> (before, before + 4));
}

TEST (Detection, OpenInstrumentPortsOpensThePairOrNothing)
{
    LinkCallback callback;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    {
        SimulatedRig rig;
        ASSERT_TRUE (openInstrumentPorts (&callback, input, output));
        ASSERT_NE (input, nullptr);
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (input->getName(), SimulatedInstrument::portName);
        EXPECT_TRUE (waitUntil ([&] { return callback.activeSensings > 0; })) << "the input is started";
        input.reset();
        output.reset();
    }
    {
        // Found, but its output then fails to open: nothing is handed out.
        VirtualMidiPorts ports;
        SimulatedInstrument instrument;
        instrument.attachTo (ports);
        setMidiPorts (&ports);
        HWDetector::setPresenter ([&] (HWDetector::DetectionRun& run) {
            run.run ([] (double) {});
            instrument.unplug();
        });
        EXPECT_FALSE (openInstrumentPorts (&callback, input, output));
        HWDetector::setPresenter ({});
        setMidiPorts (nullptr);
        EXPECT_TRUE (deviceState().instrumentFound);
        EXPECT_EQ (input, nullptr);
        EXPECT_EQ (output, nullptr);
    }
}

namespace
{
// Ports as ALSA lists them: each with its client:port address, two instruments
// of the same name, and the inputs in another order than the outputs.
class AlsaLikePorts : public MidiPortSystem
{
public:
    juce::StringArray getInputNames() override { return { "Quarzwell MIDI 1", "Midi Through Port-0", "Quarzwell MIDI 1" }; }
    juce::StringArray getOutputNames() override { return { "Midi Through Port-0", "Quarzwell MIDI 1", "Quarzwell MIDI 1" }; }
    juce::StringArray getInputAddresses() override { return { "28:0", "14:0", "24:0" }; }
    juce::StringArray getOutputAddresses() override { return { "14:0", "24:0", "28:0" }; }
    std::unique_ptr<MidiInputPort> openInput (int, MidiInputPortCallback*) override { return nullptr; }
    std::unique_ptr<MidiOutputPort> openOutput (int) override { return nullptr; }
};
} // namespace

TEST (PortLookup, ByNumberNameAddressOrAPartOfANameThatOnlyOneHolds)
{
    AlsaLikePorts ports;
    setMidiPorts (&ports);
    struct Case
    {
        const char* port;
        int input, output; // -1: no pair
        const char* ambiguous;
    };
    const Case cases[] {
        { "0", 1, 0, "" },
        { "002", 0, 2, "" }, // a number, leading zeros and all
        { "3", -1, -1, "" },
        { "Midi Through Port-0", 1, 0, "" },
        // an output of a name the others share: the input at its address
        { "Quarzwell MIDI 1", 2, 1, "" },
        // an address pairs the output with the input at the same address
        { "24:0", 2, 1, "" },
        { "28:0", 0, 2, "" },
        { "14:1", -1, -1, "" },
        { "through", 1, 0, "" },
        { "quarzwell", -1, -1, "1 \"Quarzwell MIDI 1\", 2 \"Quarzwell MIDI 1\"" },
        { "i", -1, -1, "0 \"Midi Through Port-0\", 1 \"Quarzwell MIDI 1\", 2 \"Quarzwell MIDI 1\"" },
        { "Synth", -1, -1, "" },
        { "", -1, -1, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.port);
        const auto found = HWDetector::findPortPair (c.port);
        EXPECT_EQ (found.pair ? found.pair->input : -1, c.input);
        EXPECT_EQ (found.pair ? found.pair->output : -1, c.output);
        EXPECT_EQ (found.ambiguous.joinIntoString (", "), c.ambiguous);
    }
    setMidiPorts (nullptr);
}

#if JUCE_LINUX
TEST (PortLookup, AlsaAddressesFromJuceIdentifiers)
{
    for (const auto& [identifier, address] : std::initializer_list<std::pair<const char*, const char*>> {
             { "24-0", "24:0" }, { "128-3", "128:3" }, { "24", "" }, { "-0", "" }, { "a-b", "" }, { "", "" } })
        EXPECT_EQ (SystemMidiPorts::addressFromIdentifier (identifier), juce::String (address)) << identifier;
}
#endif
