// The whole detection over virtual ports: one to three outputs and inputs,
// some of which fail to open; behind each output a device that answers the
// Identity Request with fuzzer-chosen replies (ours, another maker's, other
// codes or device ids, cut short or too long, noise) on an input of its
// choosing. When detection says it found the instrument, the port pair and the
// version must be those of a reply that really was ours, sent in answer to the
// request on that output, on that input.

#include "FuzzSupport.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/SysEx.h"
#include "device/Timing.h"

#include <cstring>

using namespace fuzzing;

namespace
{
struct Reply
{
    int output, input;
    bool ours;
    uint8_t version[4];
};

Bytes identityReply (FuzzedDataProvider& in, bool& ours, uint8_t* version)
{
    static constexpr uint8_t deviceIds[] = { 1, 127, 0, 2, 126 };
    const uint8_t deviceId = deviceIds[in.ConsumeIntegralInRange<size_t> (0, std::size (deviceIds) - 1)];
    const bool ourMaker = in.ConsumeIntegralInRange<int> (0, 5) != 0;
    const bool ourFamily = in.ConsumeIntegralInRange<int> (0, 5) != 0;
    const uint8_t member = in.ConsumeIntegralInRange<int> (0, 5) != 0 ? 0x01 : (uint8_t) in.ConsumeIntegralInRange<int> (0, 3);
    for (int i = 0; i < 4; ++i)
        version[i] = in.ConsumeIntegralInRange<uint8_t> (0, 127);

    Bytes reply { 0xf0, 0x7e, deviceId, 0x06, 0x02, 0x00,
                  ourMaker ? manufacturerId[1] : (uint8_t) 0x33, manufacturerId[2],
                  ourFamily ? (uint8_t) 0x04 : (uint8_t) 0x05, 0x00, 0x01, member,
                  version[0], version[1], version[2], version[3], 0xf7 };
    const int cut = in.ConsumeIntegralInRange<int> (0, 8);
    if (cut >= 6)
        reply.resize (reply.size() - (size_t) in.ConsumeIntegralInRange<int> (1, 16)), reply.push_back (0xf7);
    else if (cut == 5)
        reply.insert (reply.end() - 1, 4, 0x00);
    ours = ourMaker && ourFamily && member == 0x01 && (deviceId == 1 || deviceId == 127) && reply.size() >= 17;
    return reply;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A tenth of the program's wait: replies come within a few milliseconds,
    // but a loaded machine may hold a thread back longer than that.
    linkTiming().detectionSleep = 10;
    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, 0x01);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    const int numInputs = in.ConsumeIntegralInRange<int> (1, 3);
    const int numOutputs = in.ConsumeIntegralInRange<int> (1, 3);

    InstalledVirtualPorts installed;
    std::vector<std::shared_ptr<VirtualMidiSource>> inputs;
    for (int i = 0; i < numInputs; ++i)
    {
        inputs.push_back (installed.ports.addSource ("in " + juce::String (i)));
        inputs.back()->setFailsToOpen (in.ConsumeIntegralInRange<int> (0, 5) == 0);
    }

    std::mutex mutex; // the replies are made on detection's thread; kept for the check
    std::vector<Reply> replies;
    const MessageMaker noise;
    std::vector<std::shared_ptr<VirtualMidiSink>> outputs;
    for (int o = 0; o < numOutputs; ++o)
    {
        outputs.push_back (installed.ports.addSink ("out " + juce::String (o), [&, o] (const juce::MidiMessage& m) {
            const std::lock_guard<std::mutex> lock (mutex);
            if (m.getRawDataSize() != 6 || std::memcmp (m.getRawData(), HWDetector::identityRequest, 6) != 0)
                finding ("detection sent something other than the Identity Request");
            const int answers = in.ConsumeIntegralInRange<int> (0, 2);
            for (int a = 0; a < answers; ++a)
            {
                Reply reply { o, in.ConsumeIntegralInRange<int> (0, numInputs - 1), false, {} };
                const auto bytes = in.ConsumeBool() ? identityReply (in, reply.ours, reply.version)
                                                    : noise.make (in, {});
                replies.push_back (reply);
                inputs[(size_t) reply.input]->send (juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0));
            }
        }));
        outputs.back()->setFailsToOpen (in.ConsumeIntegralInRange<int> (0, 5) == 0);
    }

    setFindingContext ([&] {
        std::string text;
        for (auto& r : replies)
            text += "output " + std::to_string (r.output) + " answered on input " + std::to_string (r.input)
                    + (r.ours ? ": ours, version " + std::to_string (r.version[0]) + "." + std::to_string (r.version[1])
                                    + "." + std::to_string (r.version[2]) + "." + std::to_string (r.version[3])
                              : ": not ours")
                    + "\n";
        return text;
    });
    const uint8_t before[4] = { 0x7f, 0x7f, 0x7f, 0x7f };
    deviceState().storeFirmwareVersion (before);
    double lastProgress = 0.0;
    {
        HWDetector::DetectionRun run;
        run.run ([&] (double progress) {
            FUZZ_CHECK (progress >= lastProgress && progress <= 1.0 + 1e-9, "progress went from %f to %f",
                        lastProgress, progress);
            lastProgress = progress;
        });
    }

    const std::lock_guard<std::mutex> lock (mutex);
    const ClearFindingContext clearAtEnd;
    auto& state = deviceState();
    uint8_t version[4];
    state.loadFirmwareVersion (version);
    if (state.instrumentFound)
    {
        bool backed = false;
        for (auto& r : replies)
            backed = backed
                     || (r.ours && r.output == state.outputDeviceIndex && r.input == state.inputDeviceIndex
                         && std::memcmp (r.version, version, 4) == 0);
        FUZZ_CHECK (backed, "detection found output %d and input %d, version %d.%d.%d.%d, but no reply of ours "
                            "answered that output on that input with that version",
                    state.outputDeviceIndex, state.inputDeviceIndex, version[0], version[1], version[2], version[3]);
    }
    return 0;
}
