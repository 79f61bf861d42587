// Which of the host's addresses the remote talks to, and what a pong proves: plain logic with
// the test's clock.

#include "protocol/HostAddresses.h"
#include "protocol/HostProof.h"
#include "protocol/MessageRecord.h"

#include <gtest/gtest.h>

namespace
{
/** One event of a run: at a time, an address answers, or the policy steps with what discovery
    lists; the step's move and confirmation are checked. */
struct Event
{
    juce::uint32 atMs;
    const char* answers;  // an address answering at that time, or nullptr to step
    const char* expected; // the step's move ("" stays), ignored for an answer
    const char* confirmed = "";
    bool holdOff = false;
};

struct Timeline
{
    const char* what;
    juce::StringArray listed;
    std::vector<Event> events;
};
} // namespace

TEST (HostAddresses, MovesOnlyAfterFiveSilentSecondsPrefersWhatAnsweredAndGoesBackWhenNothingAnswers)
{
    const juce::StringArray two { "10.0.0.2", "10.0.0.4" };

    const Timeline runs[] = {
        { "a 2 s drop keeps the address", two,
            { { 0, "10.0.0.2", "" }, { 1000, nullptr, "" }, { 3000, nullptr, "" }, { 3500, "10.0.0.2", "" },
                { 8000, nullptr, "" } } },
        { "5 s of silence: a move, confirmed when the new address answers", two,
            { { 0, "10.0.0.2", "" }, { 4900, nullptr, "" }, { 5000, nullptr, "10.0.0.4" }, { 5500, "10.0.0.4", "" },
                { 6000, nullptr, "", "10.0.0.4" }, { 9000, nullptr, "" } } },
        { "the new address does not answer within 3 s: back to the old one", two,
            { { 0, "10.0.0.2", "" }, { 5000, nullptr, "10.0.0.4" }, { 7900, nullptr, "" },
                { 8000, nullptr, "10.0.0.2" }, { 8500, "10.0.0.2", "" }, { 9000, nullptr, "", "" },
                { 13000, nullptr, "" } } },
        { "the address that answered last is tried first", { "10.0.0.2", "10.0.0.4", "10.0.0.6" },
            { { 0, "10.0.0.2", "" }, { 100, "10.0.0.6", "" }, { 5000, nullptr, "10.0.0.6" } } },
        { "one that did not answer in this silence is tried after the others; once all were, a move every 30 s "
          "at most, not taken back",
            { "10.0.0.2", "10.0.0.4", "10.0.0.6" },
            { { 0, "10.0.0.2", "" }, { 5000, nullptr, "10.0.0.4" }, { 8000, nullptr, "10.0.0.2" },
                { 13000, nullptr, "10.0.0.6" }, { 16000, nullptr, "10.0.0.2" }, { 21000, nullptr, "" },
                { 45999, nullptr, "" }, { 46000, nullptr, "10.0.0.4" }, { 49000, nullptr, "" }, { 75999, nullptr, "" },
                { 76000, nullptr, "10.0.0.2" } } },
        { "nothing else listed: no move", { "10.0.0.2" }, { { 0, "10.0.0.2", "" }, { 20000, nullptr, "" } } },
        { "a new lease: the address in use is listed no more", { "10.0.0.8" },
            { { 0, "10.0.0.2", "" }, { 5000, nullptr, "10.0.0.8" }, { 5200, "10.0.0.8", "" },
                { 5500, nullptr, "", "10.0.0.8" } } },
        { "held off while the PIN card is up", two,
            { { 0, "10.0.0.2", "" }, { 6000, nullptr, "", "", true }, { 20000, nullptr, "", "", true },
                { 20500, nullptr, "10.0.0.4" } } },
        { "never answered at all: the first move 5 s after the start", two,
            { { 4999, nullptr, "" }, { 5000, nullptr, "10.0.0.4" } } },
    };

    for (const auto& run : runs)
    {
        HostAddresses addresses;
        addresses.start ("10.0.0.2", 0);

        for (const auto& event : run.events)
        {
            if (event.answers != nullptr)
            {
                addresses.answered (event.answers, event.atMs);
                continue;
            }

            const auto step = addresses.step (event.atMs, run.listed, event.holdOff);
            EXPECT_EQ (step.moveTo, event.expected) << run.what << " at " << (int) event.atMs;
            EXPECT_EQ (step.confirmed, event.confirmed) << run.what << " at " << (int) event.atMs;

            if (step.moveTo.isNotEmpty())
            {
                EXPECT_EQ (addresses.inUse(), step.moveTo) << run.what;
            }
        }
    }
}

TEST (HostAddresses, TheClockMayWrap)
{
    // The millisecond counter wraps after 49 days; differences across the wrap still count.
    HostAddresses addresses;
    const juce::uint32 nearWrap = 0xffffffffu - 1000;
    addresses.start ("10.0.0.2", nearWrap);
    addresses.answered ("10.0.0.2", nearWrap);
    EXPECT_EQ (addresses.step (nearWrap + 3000, { "10.0.0.2", "10.0.0.4" }, false).moveTo, "");
    EXPECT_EQ (addresses.step (nearWrap + 5000, { "10.0.0.2", "10.0.0.4" }, false).moveTo, "10.0.0.4");
}

TEST (HostProof, APongSaysWhereItsPingWentAndProvesAnAddressOnce)
{
    HostProof proof;
    const auto toOld = proof.nextPingStamp (1000, "10.0.0.2");
    const auto toNew = proof.nextPingStamp (2000, "10.0.0.4");
    const auto pong = [] (juce::int64 stamp) {
        return MessageRecord::build (RCType::Pong, { { "t", juce::String (stamp) } });
    };

    EXPECT_EQ (proof.destinationOf (pong (toOld)), "10.0.0.2");
    EXPECT_EQ (proof.destinationOf (pong (toNew)), "10.0.0.4");
    EXPECT_EQ (proof.destinationOf (pong (toNew + 1)), "") << "a stamp never sent";
    EXPECT_EQ (proof.destinationOf (MessageRecord::build (RCType::CueState, { { "t", juce::String (toNew) } })), "");

    // A stamp proves one address: the same pong replayed from elsewhere proves nothing more, but
    // still says where its ping went.
    EXPECT_TRUE (proof.proves (pong (toNew)));
    EXPECT_FALSE (proof.proves (pong (toNew)));
    EXPECT_EQ (proof.destinationOf (pong (toNew)), "10.0.0.4");
    EXPECT_TRUE (proof.proves (pong (toOld)));

    // Old stamps are forgotten as new ones are made.
    for (int i = 0; i < HostProof::rememberedStamps; ++i)
        proof.nextPingStamp (3000 + (juce::uint32) i, "10.0.0.4");

    EXPECT_EQ (proof.destinationOf (pong (toOld)), "");
}
