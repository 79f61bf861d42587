// The share of pings lost that the operator sees beside the latency: plain logic with the
// test's clock.

#include "protocol/PingLoss.h"

#include <gtest/gtest.h>

TEST (PingLoss, TheShareOfTheLastTwentyJudgedPingsThatGotNoPong)
{
    struct Case
    {
        const char* what;
        const char* pings;     // one a second: '+' answered 40 ms later, '-' never, 'L' answered 2.5 s later
        juce::uint32 judgedMs; // when the share is read, after the last ping
        int expected;
    };

    const Case cases[] = {
        { "nothing judged yet: the ping may still be answered", "+", 1999, -1 },
        { "all answered", "++++++++++++++++++++++++", 2000, 0 },
        { "three of twenty", "+++++-+++++-+++++-++", 2000, 15 },
        { "fewer than twenty judged", "+-++", 2000, 25 },
        { "the last ping is not judged yet", "+++-", 1500, 0 },
        { "only the last twenty count", "-----++++++++++++++++++++", 2000, 0 },
        { "none answered: the host's silence says more", "--------", 2000, -1 },
        { "a pong after two seconds counts as lost", "+L++", 5000, 25 },
        { "one of twenty is five", "+++++++++++++++++++-", 2000, 5 },
    };

    for (const auto& c : cases)
    {
        // Near the counter's wrap: differences are taken across it.
        juce::uint32 now = 0xffffffffu - 9000;
        PingLoss loss;
        std::vector<std::pair<juce::uint32, juce::int64>> late;
        const juce::String pings (c.pings);

        for (int i = 0; i < pings.length(); ++i, now += 1000)
        {
            const juce::int64 stamp = (juce::int64 (i + 1) << 32) | now;
            loss.sent (stamp, now);

            if (pings[i] == '+')
                loss.answered (stamp, now + 40);
            else if (pings[i] == 'L')
                late.emplace_back (now + 2500, stamp);
        }

        now -= 1000; // the last ping's time

        for (auto [at, stamp] : late)
            loss.answered (stamp, at);

        EXPECT_EQ (loss.lostPercent (now + c.judgedMs), c.expected) << c.what;
    }
}

TEST (PingLoss, StrangersStampsAndAResetChangeNothingOrEverything)
{
    PingLoss loss;
    const juce::uint32 start = 5000;

    for (juce::int64 i = 0; i < 4; ++i)
        loss.sent (((i + 1) << 32) | 7, start + (juce::uint32) i * 1000);

    // Pongs echoing stamps never sent (or the empty one) answer nothing.
    loss.answered (0, start);
    loss.answered ((juce::int64 (99) << 32) | 7, start + 10);
    loss.answered ((juce::int64 (1) << 32) | 7, start + 10);
    EXPECT_EQ (loss.lostPercent (start + 6000), 75);

    loss.reset();
    EXPECT_EQ (loss.lostPercent (start + 6000), -1);
}
