// The Identity Reply callback of detection, given any message: it takes a
// reply only with our maker's id and the family and member codes it looks for,
// stores the version bytes of that reply and no other, and reads nothing past
// the message's end (AddressSanitizer).

#include "FuzzSupport.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/SysEx.h"

#include <cstring>

using namespace fuzzing;

namespace
{
struct NamedInput : MidiInputPort
{
    void start() override {}
    void stop() override {}
    juce::String getName() const override { return "input"; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the member code looked for: the firmware's or the boot loader's.
    const uint8_t member = (data[0] & 1) ? 0x03 : 0x01;
    const Bytes message (data + 1, data + size);

    HWDetector::setIdentityFamily (0x04, 0x00);
    HWDetector::setIdentityMember (0x01, member);
    const uint8_t before[4] = { 0x55, 0x55, 0x55, 0x55 };
    deviceState().storeFirmwareVersion (before);

    NamedInput input;
    HWDetector::MidiCallback callback;
    callback.handleIncomingMidiMessage (&input, juce::MidiMessage (message.data(), (int) message.size(), 0.0));

    const auto& m = message;
    const bool isReply = m.size() >= 17 && m[0] == 0xf0 && m[4] == 0x02;
    const bool matches = isReply && m[5] == 0x00 && m[6] == manufacturerId[1] && m[7] == manufacturerId[2]
                         && m[8] == 0x04 && m[9] == 0x00 && m[10] == 0x01 && m[11] == member;

    uint8_t version[4];
    deviceState().loadFirmwareVersion (version);
    FUZZ_CHECK (callback.identityReceived == isReply, "a message of %zu bytes %s", m.size(),
                isReply ? "that is an Identity Reply was not taken" : "that is no Identity Reply ended the wait");
    if (matches)
    {
        FUZZ_CHECK (callback.replyDeviceId == m[2] && callback.replyInput == &input,
                    "a matching reply left device id %d", (int) callback.replyDeviceId);
        FUZZ_CHECK (std::memcmp (version, m.data() + 12, 4) == 0, "a matching reply's version was not stored");
    }
    else
    {
        FUZZ_CHECK (std::memcmp (version, before, 4) == 0, "a reply that does not match changed the version");
        if (isReply)
            FUZZ_CHECK (callback.replyDeviceId == 255, "a reply of another device gave device id %d",
                        (int) callback.replyDeviceId);
    }
    return 0;
}
