#include "TestSupport.h"

#include "device/Detection.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (SimulatorOptions, ParsesEveryOptionAndNamesTheBadOne)
{
    SimulatorOptions options;
    juce::String error;

    ASSERT_TRUE (SimulatorOptions::parse ("", options, error));
    EXPECT_EQ (options.version[2], 2);
    ASSERT_TRUE (SimulatorOptions::parse ("1", options, error));

    ASSERT_TRUE (SimulatorOptions::parse ("version=1.0.0.7, bootloader,trace=/tmp/x.log,device-id=127,member=1.2,"
                                          "late-reply=40,answer-limit=3,no-reply,no-identity,wrong-command,"
                                          "foreign-maker,no-active-sensing,noise,oversize,truncated-identity",
                                          options, error))
        << error;
    EXPECT_EQ (options.version[3], 7);
    EXPECT_TRUE (options.startInBootLoader);
    EXPECT_EQ (options.trace.getFullPathName(), "/tmp/x.log");
    EXPECT_EQ (options.deviceId, 127);
    EXPECT_EQ (options.member[1], 2);
    EXPECT_EQ (options.replyDelayMs, 40);
    EXPECT_EQ (options.answerLimit, 3);
    EXPECT_TRUE (options.noReply && options.noIdentity && options.wrongCommand && options.foreignMaker
                 && options.noActiveSensing && options.noise && options.oversize && options.truncatedIdentity);

    const char* bad[][2] = {
        { "colour=red", "Unknown simulator option \"colour\"" },
        { "version=1.0.2", "version" },
        { "version=1.0.2.300", "version" },
        { "device-id=x", "device-id" },
        { "trace=relative.log", "absolute" },
        { "noise=1", "no value" },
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
        sawReply |= fields[1] == "out" && bytes.startsWith ("F0 7E 01 06 02");
    }
    EXPECT_GE (sensing, 2);
    EXPECT_TRUE (sawRequest);
    EXPECT_TRUE (sawReply);
}

TEST (SimulatedInstrument, CommandZeroTakesItIntoItsBootLoader)
{
    SimulatedRig rig;
    LinkCallback callback;
    auto input = rig.ports.openInput (0, &callback);
    input->start();
    auto output = rig.ports.openOutput (0);

    SysExBuffer enter;
    enter.build (0x00, nullptr, 0, 0x01, false);
    sendSysEx (*output, enter);
    ASSERT_TRUE (waitUntil ([&] { return rig.instrument.isInBootLoader(); }));

    HWDetector::sendIdentityRequest (*output);
    ASSERT_TRUE (waitUntil ([&] { return ! rig.instrument.sentMessages().empty(); }));
    auto reply = bytesOf (rig.instrument.sentMessages().back());
    ASSERT_EQ (reply.size(), 17u);
    EXPECT_EQ (reply[10], 0x01);
    EXPECT_EQ (reply[11], 0x03);

    // Its Active Sensing has stopped: none arrives over four of its intervals.
    const int before = callback.activeSensings;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4 * SimulatedInstrument::activeSensingInterval);
    EXPECT_LE (callback.activeSensings - before, 1) << "at most one already on its way";
}
