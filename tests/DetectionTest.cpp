#include "TestSupport.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/PortSearch.h"

#include <gtest/gtest.h>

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

RunResult detectOnce()
{
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    RunResult result;
    ::testing::internal::CaptureStdout();
    {
        HWDetector::DetectionRun run;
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

void expectProgress (const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-9) << "progress value " << i;
}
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
    EXPECT_NE (result.output.find ("Unable to open 0 \n"), std::string::npos);
    EXPECT_NE (result.output.find ("Device family member2 : 1 !\n"), std::string::npos);
}

TEST (Detection, AReplyOnAnotherDevicesInputIsTakenWithTheAskedOutput)
{
    // The instrument is asked through "Desk Out" (the second output) and answers
    // on "Desk In", which belongs to no output at all.
    VirtualMidiPorts ports;
    ports.addSource ("Desk In");
    SimulatedInstrument instrument;
    auto deskIn = ports.addSource ("Other In");
    ports.addSink ("Silent Out", nullptr);
    ports.addSink ("Desk Out", [&] (const juce::MidiMessage& m) { instrument.receive (m); });
    instrument.setSender ([deskIn] (const juce::MidiMessage& m) { deskIn->send (m); });
    setMidiPorts (&ports);

    auto result = detectOnce();
    setMidiPorts (nullptr);

    ASSERT_TRUE (result.found);
    EXPECT_EQ (deviceState().inputDeviceIndex, 1);
    EXPECT_EQ (deviceState().outputDeviceIndex, 1);
    // The silent output costs its five steps: one after the first wait, four at the second.
    expectProgress (result.progress, { 0.0, 0.1, 0.5 });
}

namespace
{
int identityRepliesSent (const SimulatedInstrument& instrument)
{
    int count = 0;
    for (auto& m : instrument.sentMessages())
        count += m.getRawDataSize() == 17 && m.getRawData()[4] == 0x02 ? 1 : 0;
    return count;
}
} // namespace

TEST (Detection, ALateReplyToOneOutputIsNotTakenForTheNext)
{
    // The instrument on output 0 answers every request 1,150 ms late, after
    // the 1 s that a try waits; output 1 is another device, which never
    // answers. Its late replies come while output 1 is asked.
    VirtualMidiPorts ports;
    SimulatorOptions late;
    late.replyDelayMs = 1150;
    SimulatedInstrument instrument (late);
    instrument.attachTo (ports);
    ports.addSource ("Other synth");
    ports.addSink ("Other synth", nullptr);
    setMidiPorts (&ports);
    deviceState().outputDeviceIndex = -1;

    auto result = detectOnce();
    setMidiPorts (nullptr);

    EXPECT_FALSE (result.found);
    EXPECT_EQ (deviceState().outputDeviceIndex, -1);
    EXPECT_EQ (identityRequestsReceived (instrument), 2);
    EXPECT_EQ (identityRepliesSent (instrument), 2); // both came, and neither was taken
}

TEST (Detection, AfterOutputsThatDidNotAnswerTheInstrumentConfirmsItsPair)
{
    // Two silent outputs leave four requests that a late reply could still
    // answer: the instrument is asked four more times before its pair is taken.
    for (const int replyDelay : { 0, 300 })
    {
        SCOPED_TRACE (replyDelay);
        VirtualMidiPorts ports;
        ports.addSink ("Silent 1", nullptr);
        ports.addSink ("Silent 2", nullptr);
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
        EXPECT_EQ (identityRequestsReceived (instrument), 1 + 4);
    }
}

TEST (Detection, RepliesThatAreTakenOrRefused)
{
    struct Case
    {
        const char* options;
        bool found;
        int requests;                  // Identity Requests the instrument received
        std::vector<double> progress;  // one output
    };
    const Case cases[] = {
        { "", true, 1, { 0.0 } },
        { "device-id=127", true, 1, { 0.0 } },
        { "device-id=5", false, 5, { 0.0 } },              // taken, not accepted: every try, no steps
        { "foreign-maker", false, 1, { 0.0, 1.0 } },       // another maker: the output's tries end
        { "member=1.2", false, 1, { 0.0, 1.0 } },
        { "no-identity", false, 2, { 0.0, 0.2, 1.0 } },    // one full wait, then one short one
        { "truncated-identity", false, 2, { 0.0, 0.2, 1.0 } }, // never read: as if nothing came
        { "noise", true, 1, { 0.0 } },                     // notes and a settings SysEx are ignored
        { "oversize", true, 1, { 0.0 } },
        { "late-reply=300", true, 1, { 0.0 } },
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
        expectProgress (result.progress, c.progress);
        EXPECT_EQ (identityRequestsReceived (rig.instrument), c.requests);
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
