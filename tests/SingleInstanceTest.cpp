#include "ScopedEnvironment.h"
#include "SingleInstanceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace single_instance_test;

TEST (SingleInstance, ALaterStartHandsItsCommandLineOverAndTheNameIsFreeOnceTheFirstStops)
{
    auto first = std::make_unique<RunningInstance>();
    ASSERT_EQ (first->start, SingleInstanceChannel::Start::first);

    // A start with no arguments is a start too; a path keeps every character.
    const juce::String path (juce::CharPointer_UTF8 ("C:\\Users\\m\xc3\xbcller\\Bass \xe2\x99\xaf.preset"));
    EXPECT_EQ (startWith ("--one two"), SingleInstanceChannel::Start::handedOver);
    EXPECT_EQ (startWith (path), SingleInstanceChannel::Start::handedOver);
    EXPECT_EQ (startWith ({}), SingleInstanceChannel::Start::handedOver);
    EXPECT_TRUE (first->received.waitFor (3)) << first->received.all().joinIntoString ("|");
    juce::StringArray expected;
    expected.addArray ({ "--one two", path, juce::String() });
    EXPECT_EQ (first->received.all(), expected);

    first->channel.stop();
    RunningInstance next;
    EXPECT_EQ (next.start, SingleInstanceChannel::Start::first) << "a stopped instance gives its name up";
}

TEST (SingleInstance, EachIdentityIsAnInstanceOfItsOwn)
{
    RunningInstance musician { juce::String() }; // the default identity
    RunningInstance tests ("tests-1");
    ASSERT_EQ (musician.start, SingleInstanceChannel::Start::first);
    EXPECT_EQ (tests.start, SingleInstanceChannel::Start::first);

    EXPECT_EQ (startWith ("to the tests", "tests-1"), SingleInstanceChannel::Start::handedOver);
    ASSERT_TRUE (tests.received.waitFor (1));
    EXPECT_EQ (tests.received.all(), juce::StringArray ({ "to the tests" }));
    EXPECT_TRUE (musician.received.all().isEmpty());
}

TEST (SingleInstance, TheIdentityComesFromTheEnvironment)
{
    const struct
    {
        const char* value; // null: unset
        bool valid;
        const char* identity;
    } cases[] = {
        { nullptr, true, "" },
        { "", true, "" },
        { "tests-4711", true, "tests-4711" },
        { "a.b_C-9", true, "a.b_C-9" },
        { "with space", false, "" },
        { "a/b", false, "" },
        { "\xc3\xa9t\xc3\xa9", false, "" },
        { "0123456789012345678901234567890123456789012345678901234567890123", true,
          "0123456789012345678901234567890123456789012345678901234567890123" },
        { "01234567890123456789012345678901234567890123456789012345678901234", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        ScopedEnvironment environment (SingleInstanceChannel::identityVariable, c.value);
        juce::String identity ("left over"), error;
        ASSERT_EQ (SingleInstanceChannel::identityFromEnvironment (identity, error), c.valid);
        if (c.valid)
            EXPECT_EQ (identity, c.identity);
        else
            EXPECT_EQ (error, "The environment variable QUARZWELL_INSTANCE takes up to 64 letters, digits, dots, "
                              "dashes and underscores.");
    }
}
