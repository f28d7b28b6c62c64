// Settings over the link as the command-line tool and the window program route
// the instrument's input (settings reply first, then the live presets): an
// instrument found by detection answers each get with fuzzer-chosen messages
// (the reply, replies with other commands, damaged or oversized frames, notes,
// Active Sensing). A get that says it read a value must have read it from a
// reply with the setting's reply command that carries a value byte, and the
// value must be a MIDI data byte. Every set sends its one frame, or nothing for
// a value that is no data byte.

#include "FuzzSupport.h"

#include "device/Detection.h"
#include "device/InstrumentLink.h"
#include "device/Settings.h"
#include "device/SysEx.h"
#include "device/Timing.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    becomeMessageThread();
    linkTiming().detectionSleep = 2;
    linkTiming().replySlice = 1;
    linkTiming().replySlices = 10;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    InstalledVirtualPorts installed;
    Peer instrument (installed.ports, "Fuzz Instrument");

    std::vector<Bytes> answersSent;
    MessageMaker maker;
    maker.rawAnswers = true;
    for (auto& info : settingsTable)
        maker.commands.push_back (info.setCommand);

    instrument.onMessage = [&] (const Bytes& message) {
        if (message.size() == 6 && message[1] == 0x7e)
        {
            instrument.send ({ 0xf0, 0x7e, 0x01, 0x06, 0x02, 0x00, manufacturerId[1], manufacturerId[2], 0x04, 0x00,
                               0x01, 0x01, 0x01, 0x00, 0x02, 0x01, 0xf7 });
            return;
        }
        const auto request = readFrame (message);
        if (! request)
            return;
        for (auto& info : settingsTable)
            if (request->command == info.getCommand)
                maker.answerCommand = info.setCommand;
        const int answers = in.ConsumeIntegralInRange<int> (0, 3);
        for (int a = 0; a < answers; ++a)
        {
            answersSent.push_back (maker.make (in, message));
            instrument.send (answersSent.back());
        }
    };

    InstrumentLink link;
    if (! link.connect())
        return 0; // only under a heavy load: the reply came after detection gave up

    while (in.remaining_bytes() > 0)
    {
        const auto& info = settingsTable[in.ConsumeIntegralInRange<size_t> (0, settingsTable.size() - 1)];
        if (in.ConsumeIntegralInRange<int> (0, 3) == 0)
        {
            const auto value = in.ConsumeIntegral<uint8_t>();
            const auto count = instrument.receivedCount();
            const int sequence = getSequence();
            link.write (info.setting, value);
            const auto received = instrument.received();
            if (value <= 0x7f)
                FUZZ_CHECK (received.size() == count + 1
                                && received.back() == frame ((uint8_t) sequence, info.setCommand, { value }, false),
                            "setting %s to %d did not send its one frame", info.name, value);
            else
                FUZZ_CHECK (received.size() == count, "setting %s to %d sent a byte above 7F", info.name, value);
            continue;
        }

        uint8_t value = 0xee;
        if (! link.read (info.setting, value))
        {
            FUZZ_CHECK (value == 0xee, "a get of %s that failed changed the value", info.name);
            continue;
        }
        bool backed = false;
        for (auto& answer : answersSent)
            backed = backed || (answer.size() >= 11 && answer[0] == 0xf0 && answer[8] == info.setCommand
                                && answer[9] == value);
        FUZZ_CHECK (backed, "a get of %s read %d, which no reply with command %02X carried as its value", info.name,
                    value, info.setCommand);
        FUZZ_CHECK (value <= 0x7f, "a get of %s read %02X, which is no MIDI data byte", info.name, value);
    }
    return 0;
}
