/*
 * Checks the simulated instrument that the other tests talk to. It covers parsing of its option
 * string, its trace file logging traffic both ways, its Active Sensing keeping a jittered but
 * steady beat, and a command 0 frame taking it into its boot loader. Each rig is opened on port 0
 * for both input and output. Waits go through waitUntil or the message manager's dispatch loop so
 * that asynchronous sends can arrive.
 */
#include "TestSupport.h"

#include "device/Detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace testing_support;

TEST (SimulatorOptions, ParsesEveryOptionAndNamesTheBadOne)
{
#if JUCE_WINDOWS
    // A trace path must be absolute, so each platform gets a native one, and options.trace is
    // expected to report it back unchanged.
    const juce::String tracePath ("C:\\Users\\me\\x.log");
#else
    const juce::String tracePath ("/tmp/x.log");
#endif
    SimulatorOptions options;
    juce::String error;

    // An empty string is accepted and leaves the default version, whose third part is 2. A bare 1
    // is accepted as well.
    ASSERT_TRUE (SimulatorOptions::parse ("", options, error));
    EXPECT_EQ (options.version[2], 2);
    ASSERT_TRUE (SimulatorOptions::parse ("1", options, error));

    // Options are separated by commas, with spaces allowed, and are written as key=value or as a
    // bare flag. The same options object is reused, so the checks below read what this call wrote.
    ASSERT_TRUE (SimulatorOptions::parse ("version=1.0.0.7, bootloader,trace=" + tracePath + ",device-id=127,member=1.2,"
                                          "late-reply=40,answer-limit=3,no-reply,no-identity,wrong-command,"
                                          "foreign-maker,no-active-sensing,noise,oversize,truncated-identity,"
                                          "sensing-interval=300,sensing-jitter=100,plug-in-after=500,unplug-after=900",
                                          options, error))
        << error;
    EXPECT_EQ (options.version[3], 7);
    EXPECT_TRUE (options.startInBootLoader);
    EXPECT_EQ (options.trace.getFullPathName(), tracePath);
    EXPECT_EQ (options.deviceId, 127);
    EXPECT_EQ (options.member[1], 2);
    EXPECT_EQ (options.replyDelayMs, 40);
    EXPECT_EQ (options.answerLimit, 3);
    EXPECT_EQ (options.activeSensingIntervalMs, 300);
    EXPECT_EQ (options.activeSensingJitterMs, 100);
    EXPECT_EQ (options.plugInAfterMs, 500);
    EXPECT_EQ (options.unplugAfterMs, 900);
    EXPECT_TRUE (options.noReply && options.noIdentity && options.wrongCommand && options.foreignMaker
                 && options.noActiveSensing && options.noise && options.oversize && options.truncatedIdentity);

    // Each bad string is paired with a word its error must contain, so the message names the
    // offending option. A three-part version and a part of 300 are both refused, and so are a
    // value on a flag, a sensing interval of 5 and plug-in-after of 0.
    const char* bad[][2] = {
        { "colour=red", "Unknown simulator option \"colour\"" },
        { "version=1.0.2", "version" },
        { "version=1.0.2.300", "version" },
        { "device-id=x", "device-id" },
        { "trace=relative.log", "absolute" },
        { "noise=1", "no value" },
        { "sensing-interval=5", "sensing-interval" },
        { "sensing-jitter=-1", "sensing-jitter" },
        { "plug-in-after=0", "plug-in-after" },
        { "unplug-after=soon", "unplug-after" },
    };
    for (auto& b : bad)
    {
        SCOPED_TRACE (b[0]);
        EXPECT_FALSE (SimulatorOptions::parse (b[0], options, error));
        EXPECT_TRUE (error.contains (b[1])) << error;
    }
}

TEST (SimulatedInstrument, TracesEveryMessageAndSendsActiveSensing)
{
    auto traceFile = juce::File::createTempFile ("trace.log");
    SimulatorOptions options;
    options.trace = traceFile;
    {
        SimulatedRig rig (options);
        LinkCallback callback;
        auto input = rig.ports.openInput (0, &callback);
        input->start();
        auto output = rig.ports.openOutput (0);
        HWDetector::sendIdentityRequest (*output);
        // Two Active Sensing messages and at least one reply are awaited. With the request, that
        // makes at least four trace lines.
        ASSERT_TRUE (waitUntil ([&] { return callback.activeSensings >= 2; }));
        ASSERT_TRUE (waitUntil ([&] { return ! rig.instrument.sentMessages().empty(); }));
    }

    juce::StringArray lines;
    lines.addLines (traceFile.loadFileAsString().trim());
    traceFile.deleteFile();
    ASSERT_GE (lines.size(), 4);

    int sensing = 0;
    bool sawRequest = false, sawReply = false;
    juce::int64 lastTime = -1;
    // Each line is a time, a direction (in or out) and the message's hex bytes separated by
    // spaces. Fields from the third on are rejoined to compare the whole message.
    for (auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " ", {});
        ASSERT_GE (fields.size(), 3) << line;
        const auto time = fields[0].getLargeIntValue();
        EXPECT_GE (time, lastTime) << "lines in time order";
        lastTime = time;
        const auto bytes = fields.joinIntoString (" ", 2);
        sensing += fields[1] == "out" && bytes == "FE";
        sawRequest |= fields[1] == "in" && bytes == "F0 7E 7F 06 01 F7";
        // A reply is recognised by its first five bytes only, so whatever follows them may vary.
        sawReply |= fields[1] == "out" && bytes.startsWith ("F0 7E 01 06 02");
    }
    EXPECT_GE (sensing, 2);
    EXPECT_TRUE (sawRequest);
    EXPECT_TRUE (sawReply);
}

TEST (SimulatedInstrument, ActiveSensingKeepsItsBeatWithLongAndShortGapsByTurns)
{
    // A beat every 100 ms, every other one 60 ms late: gaps of about 160 and 40 ms.
    SimulatorOptions options;
    options.activeSensingIntervalMs = 100;
    options.activeSensingJitterMs = 60;
    SimulatedRig rig (options);

    struct BeatTimes : MidiInputPortCallback
    {
        void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& m) override
        {
            // Only single-byte FE messages are timed. The mutex guards times against the snapshot
            // taken from the test thread.
            if (m.getRawDataSize() == 1 && m.getRawData()[0] == 0xfe)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                times.push_back (juce::Time::getMillisecondCounter());
            }
        }
        std::vector<juce::uint32> snapshot()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return times;
        }
        std::mutex mutex;
        std::vector<juce::uint32> times;
    } beats;
    auto input = rig.ports.openInput (0, &beats);
    input->start();
    // Twelve beats give the eleven gaps measured below.
    ASSERT_TRUE (waitUntil ([&] { return beats.snapshot().size() >= 12; }));
    input->stop();

    const auto times = beats.snapshot();
    std::vector<int> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back ((int) (times[i] - times[i - 1]));
    const auto longest = *std::max_element (gaps.begin(), gaps.end());
    const auto shortest = *std::min_element (gaps.begin(), gaps.end());
    EXPECT_GE (longest, 130) << "the late beats leave long gaps";
    EXPECT_LE (shortest, 70) << "and short ones after them";
    // Still on its grid: eleven gaps span about eleven intervals, not more.
    const auto span = (int) (times.back() - times.front());
    // The span must lie between 1000 and 1410 ms. That is eleven intervals of 100 ms, less the 60
    // ms jitter and 40 ms, or plus 60 ms and 250 ms of scheduling slack.
    EXPECT_GE (span, 11 * 100 - 60 - 40);
    EXPECT_LE (span, 11 * 100 + 60 + 250);
}

TEST (SimulatedInstrument, CommandZeroTakesItIntoItsBootLoader)
{
    SimulatedRig rig;
    LinkCallback callback;
    auto input = rig.ports.openInput (0, &callback);
    input->start();
    auto output = rig.ports.openOutput (0);

    SysExBuffer enter;
    // A frame with command 0x00 and no payload.
    enter.build (0x00, nullptr, 0, 0x01, false);
    sendSysEx (*output, enter);
    ASSERT_TRUE (waitUntil ([&] { return rig.instrument.isInBootLoader(); }));

    HWDetector::sendIdentityRequest (*output);
    ASSERT_TRUE (waitUntil ([&] { return ! rig.instrument.sentMessages().empty(); }));
    auto reply = bytesOf (rig.instrument.sentMessages().back());
    // Once in the boot loader, the identity reply must be 17 bytes long, with 0x01 and 0x03 at
    // bytes 10 and 11.
    ASSERT_EQ (reply.size(), 17u);
    EXPECT_EQ (reply[10], 0x01);
    EXPECT_EQ (reply[11], 0x03);

    // Its Active Sensing has stopped: none arrives over four of its intervals.
    const int before = callback.activeSensings;
    // Runs the message loop for four default intervals, so that any Active Sensing still being
    // sent would show up as more than one count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4 * SimulatorOptions().activeSensingIntervalMs);
    EXPECT_LE (callback.activeSensings - before, 1) << "at most one already on its way";
}
