// The Identity Reply callback of detection, given any message: it counts a
// reply only with our maker's id and the family and member codes it looks for,
// accepts it only from device id 1 or 127, keeps that reply's version bytes and
// input and no other, and reads nothing past the message's end
// (AddressSanitizer).

#include "FuzzSupport.h"

#include "device/Detection.h"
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

    NamedInput input;
    HWDetector::MidiCallback callback;
    callback.handleIncomingMidiMessage (&input, juce::MidiMessage (message.data(), (int) message.size(), 0.0));

    const auto& m = message;
    const bool isReply = m.size() >= 17 && m[0] == 0xf0 && m[4] == 0x02;
    const bool matches = isReply && m[5] == 0x00 && m[6] == manufacturerId[1] && m[7] == manufacturerId[2]
                         && m[8] == 0x04 && m[9] == 0x00 && m[10] == 0x01 && m[11] == member;
    const bool accepted = matches && (m[2] == HWDetector::expectedDeviceId || m[2] == 127);

    FUZZ_CHECK (callback.matchingReplies() == (matches ? 1 : 0), "a message of %zu bytes %s", m.size(),
                matches ? "that is a matching Identity Reply was not counted" : "that matches nothing was counted");
    FUZZ_CHECK (callback.acceptedReplies (nullptr) == (accepted ? 1 : 0), "a reply of device id %d was %s",
                m.size() > 2 ? (int) m[2] : -1, accepted ? "not accepted" : "accepted");
    if (accepted)
    {
        const auto reply = callback.waitForAccepted (&input, 0, 0);
        FUZZ_CHECK (reply.has_value() && reply->input == &input, "the accepted reply is not the input's");
        FUZZ_CHECK (reply.has_value() && std::memcmp (reply->version.data(), m.data() + 12, 4) == 0,
                    "the accepted reply's version is not the message's");
    }
    return 0;
}
