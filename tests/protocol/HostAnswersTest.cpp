// What the screen says about the host's answers: a host that has gone silent, and a next cue
// the host did not take. The client's clocks are the test's: no waiting.

#include "support/ClientFixture.h"
#include "support/StrangerSocket.h"

namespace
{
class HostAnswers : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        useTestClock();
        loadShow ({ "Intro", "Verse", "Chorus", "Bridge", "Outro" });
        receive (RCType::CueState, { { "currentcue", "0" }, { "nextcue", "1" } });
        statements.clear();
    }

    bool dimmed() const
    {
        auto& show = main.show;
        return show.showCard.getAlpha() < 1.0f && show.nowPlayingCard.getAlpha() < 1.0f
            && show.nextCueCard.getAlpha() < 1.0f;
    }

    juce::String latencyText() const { return main.show.header.latencyLabel.getText(); }
    juce::Colour latencyColour() const { return main.show.header.latencyLabel.findColour (juce::Label::textColourId); }
    juce::String nextCueTitle() const { return main.show.nextCueCard.getTitle(); }
};

const juce::Colour amber { 0xfffbbf24 };
const juce::Colour red { 0xffef4444 };
} // namespace

TEST_F (HostAnswers, ASilentHostShowsAfterTwoAndAHalfSecondsCountsUpAndAnyRecordEndsIt)
{
    main.show.setLatency (12);

    struct Step
    {
        juce::uint32 afterMs;
        const char* latency;
        bool dimmed;
    };

    // The last record came at the start; the host is silent from there.
    for (auto step :
        { Step { 2499, "12 ms", false }, Step { 1, "No reply for 2 s", true }, Step { 499, "No reply for 2 s", true },
            Step { 1, "No reply for 3 s", true }, Step { 7000, "No reply for 10 s", true } })
    {
        tickAfter (step.afterMs);
        EXPECT_EQ (latencyText(), step.latency) << step.afterMs;
        EXPECT_EQ (dimmed(), step.dimmed) << step.afterMs;
    }

    EXPECT_EQ (latencyColour(), amber);
    EXPECT_EQ (statements, juce::StringArray { "setHostSilent(true);" }) << "the page is dimmed once";

    // The status of the silence goes on as before ("Reconnecting..." from the fourth second of
    // the seconds clock); the latency it resets stays behind the silence's text.
    now += 4;
    tickAfter (100);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Reconnecting...");
    EXPECT_EQ (latencyText(), "No reply for 10 s");

    // A pong, or any record: everything is back at once.
    statements.clear();
    receive (RCType::TransportState, { { "maxpos", "200" }, { "pos", "12" }, { "time", "00:00:12:00" } });
    EXPECT_EQ (latencyText(), "-- ms") << "the latency as it stands now";
    EXPECT_FALSE (dimmed());
    EXPECT_TRUE (statements.contains ("setHostSilent(false);"));

    tickAfter (1999);
    EXPECT_EQ (latencyText(), "-- ms");
    EXPECT_NE (latencyColour(), amber);
}

TEST_F (HostAnswers, ANextCueIsSentUntilTheHostNamesItAndNotTakenWhenItDoesNot)
{
    const auto down = [&] { main.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &main); };
    const auto cueState = [&] (int next) {
        receive (RCType::CueState, { { "currentcue", "0" }, { "nextcue", juce::String (next) } });
    };

    EXPECT_EQ (nextCueTitle(), "Next Cue");

    // Taken: the title says "sent" until the host's cue state names the cue.
    down();
    EXPECT_EQ (main.show.state.nextCue, 2);
    EXPECT_EQ (nextCueTitle(), "Next Cue - sent");
    tickAfter (900);
    EXPECT_EQ (nextCueTitle(), "Next Cue - sent");
    cueState (2);
    EXPECT_EQ (nextCueTitle(), "Next Cue");
    EXPECT_EQ (main.show.nextCueCard.getTitleColour(), juce::Colour (RemoteUI::StatusCard::titleGrey));

    // No answer within a second: the host's next cue is back on the card and the page, and the
    // title says so in red for three seconds.
    statements.clear();
    down();
    EXPECT_EQ (main.show.state.nextCue, 3);
    tickAfter (999);
    EXPECT_EQ (nextCueTitle(), "Next Cue - sent");
    tickAfter (1);
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");
    EXPECT_EQ (main.show.nextCueCard.getTitleColour(), red);
    EXPECT_EQ (main.show.state.nextCue, 2);
    EXPECT_EQ (main.show.nextCueCard.getValue(), main.show.state.cueText (2));
    EXPECT_TRUE (statements.contains ("setNextCue(2);"));
    tickAfter (2999);
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");
    tickAfter (1);
    EXPECT_EQ (nextCueTitle(), "Next Cue");

    // The host names another next cue: not taken at once, its cue shown.
    down();
    cueState (1);
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");
    EXPECT_EQ (main.show.state.nextCue, 1);
    EXPECT_EQ (main.show.nextCueCard.getValue(), main.show.state.cueText (1));

    // A later choice starts over; a late answer that names it settles it.
    down();
    EXPECT_EQ (nextCueTitle(), "Next Cue - sent");
    tickAfter (1000);
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");
    cueState (2);
    EXPECT_EQ (nextCueTitle(), "Next Cue");
    EXPECT_EQ (main.show.state.nextCue, 2);
}

TEST_F (HostAnswers, AChoiceIsOnlyTakenBackToACueThisHostNamedForThisShow)
{
    const auto down = [&] { main.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &main); };

    // The host named cue 1 for the first show. Another show loads: it has named nothing for
    // this one yet, so a choice it does not confirm is "not taken" but stays on the card rather
    // than going back to the old show's cue.
    loadShow ({ "One", "Two", "Three", "Four" }, 6);
    EXPECT_EQ (nextCueTitle(), "Next Cue");
    down();
    const auto chosen = main.show.state.nextCue;
    tickAfter (999);
    EXPECT_EQ (nextCueTitle(), "Next Cue - sent");
    tickAfter (501);
    EXPECT_EQ (main.show.state.nextCue, chosen);
    EXPECT_EQ (main.show.nextCueCard.getValue(), main.show.state.cueText (chosen));
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");

    // Its first cue state names another one: that one, not taken.
    receive (RCType::CueState, { { "currentcue", "0" }, { "nextcue", "3" } });
    EXPECT_EQ (main.show.state.nextCue, 3);
    EXPECT_EQ (nextCueTitle(), "Next Cue - not taken by host");
}

TEST_F (HostAnswers, ASilentHostsRecordsFromAnotherAddressAreNamedInTheStatus)
{
    // The host answers from an address that has not proved to be its own.
    StrangerSocket secondAddress ("127.0.0.2");
    const auto before = client()->strangerDatagrams();
    ASSERT_TRUE (secondAddress.send (MessageRecord::build (RCType::CueState, { { "currentcue", "2" } })));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return client()->strangerDatagrams() > before; }));

    // While the host itself is heard, nothing is said.
    tickAfter (100);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Connected");

    now += 4;
    tickAfter (100);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Host not found - answers from 127.0.0.2 ignored");
    EXPECT_EQ (main.show.header.statusText, "Host not found - answers from 127.0.0.2 ignored");

    // No more of them for three seconds: the usual words again.
    tickAfter (3000);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Reconnecting...");
}
