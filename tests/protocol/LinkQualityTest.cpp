// What the operator sees of a lossy network on the show screen: a quiet host pinged until it
// answers, the share of pings lost beside the latency, and a command the host's state does not
// confirm flagged on the Now Playing card. The client's clocks are the test's where time is
// judged, and the test gives its ticks.

#include "support/ClientFixture.h"

namespace
{
class LinkQuality : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        useTestClock();
        loadShow ({ "Intro", "Verse", "Chorus", "Bridge", "Outro" });
        receive (RCType::CueState, { { "currentcue", "0" }, { "nextcue", "1" } });
        client()->connection.nextPingMs = nowMs + 1000; // the next ping a second from now
        drain();
    }

    /** Pings that reached the host so far (what else came is dropped). */
    std::vector<juce::ValueTree> pingsReceived()
    {
        std::vector<juce::ValueTree> pings;

        for (auto& record : drain (5))
            if (MessageRecord::integer (record, "RCType") == (int) RCType::Ping)
                pings.push_back (record);

        return pings;
    }

    void pong (const juce::ValueTree& ping) { receive (RCType::Pong, { { "t", ping["t"].toString() } }); }

    juce::String lossText() const
    {
        auto& label = main.show.header.lossLabel;
        return label.isVisible() ? label.getText() : juce::String();
    }

    juce::String nowPlayingTitle() const { return main.show.nowPlayingCard.getTitle(); }
};

const juce::Colour amber { 0xfffbbf24 };
const juce::Colour red { 0xffef4444 };
} // namespace

TEST_F (LinkQuality, AHostQuietForASecondIsPingedEveryQuarterSecondUntilItAnswers)
{
    receive (RCType::Pong, { { "t", "1" } }); // heard now
    tickAfter (999);
    MessageLoop::runFor (std::chrono::milliseconds (400));
    EXPECT_TRUE (pingsReceived().empty()) << "heard within the second: no ping between the regular ones";

    // A second of quiet: a ping at once, then one every quarter second.
    tickAfter (1);
    std::vector<juce::ValueTree> pings = pingsReceived();

    for (int t = 0; t < 3; ++t)
    {
        tickAfter (RCClient::quickPingMs);

        for (auto& ping : pingsReceived())
            pings.push_back (ping);
    }

    EXPECT_EQ (pings.size(), 4u);

    // One pong: quiet no more, the quick pings stop (the next regular ping is not due yet).
    pong (pings.back());
    tickAfter (200);
    EXPECT_TRUE (pingsReceived().empty());
}

TEST_F (LinkQuality, TheShareOfPingsLostStandsBesideTheLatencyAmberFromTenPercent)
{
    struct Case
    {
        int lostOfTwenty;
        const char* text;
        juce::Colour colour;
    };

    const juce::Colour grey { 0xffa1a1aa };

    for (auto c : { Case { 3, " \xc2\xb7 15 % lost", amber }, Case { 1, " \xc2\xb7 5 % lost", grey },
             Case { 2, " \xc2\xb7 10 % lost", amber }, Case { 0, "", grey } })
    {
        // Twenty regular pings, one a second; the host answers within the tick all but the
        // last few regular ones (the quick pings after each of those it answers).
        for (int i = 0; i < 20; ++i)
        {
            auto regularLost = i >= 20 - c.lostOfTwenty;

            for (int t = 0; t < 10; ++t)
            {
                tickAfter (100);

                for (auto& ping : pingsReceived())
                    if (! std::exchange (regularLost, false))
                        pong (ping);
            }
        }

        // Judged two seconds on (the host answers again meanwhile).
        for (int t = 0; t < 20; ++t)
        {
            tickAfter (100);

            for (auto& ping : pingsReceived())
                pong (ping);
        }

        EXPECT_EQ (lossText(), juce::String (juce::CharPointer_UTF8 (c.text))) << c.lostOfTwenty;

        if (c.lostOfTwenty > 0)
        {
            EXPECT_EQ (main.show.header.lossLabel.findColour (juce::Label::textColourId), c.colour) << c.lostOfTwenty;
            EXPECT_TRUE (main.show.header.latencyLabel.getText().endsWith (" ms")) << "the latency before it";
            EXPECT_EQ (main.show.header.lossLabel.getX(), main.show.header.latencyLabel.getRight());
        }
    }
}

TEST_F (LinkQuality, ACommandTheHostsStateDoesNotConfirmIsFlaggedUntilItsStateChanges)
{
    const auto right = [&] { main.keyPressed (juce::KeyPress (juce::KeyPress::rightKey), &main); };
    const auto cueState = [&] (int current)
    {
        receive (RCType::CueState,
            { { "currentcue", juce::String (current) }, { "nextcue", juce::String (current + 1) } });
    };
    const auto flagged = [&] { return nowPlayingTitle() == "Now Playing - not confirmed by host"; };

    // Taken: the host's cue state names the cue that was next.
    right();
    EXPECT_EQ (typesOf (drain()), std::vector<int> { (int) RCType::PlayNext });
    tickAfter (300);
    cueState (1);
    tickAfter (1000);
    EXPECT_EQ (nowPlayingTitle(), "Now Playing");
    EXPECT_EQ (main.show.nowPlayingCard.getTitleColour(), juce::Colour (RemoteUI::StatusCard::titleGrey));

    // Lost on the way: nothing changes; after a second the card says so in red, and keeps it.
    right();
    tickAfter (999);
    EXPECT_FALSE (flagged());
    tickAfter (1);
    EXPECT_TRUE (flagged());
    EXPECT_EQ (main.show.nowPlayingCard.getTitleColour(), red);
    tickAfter (5000);
    EXPECT_TRUE (flagged());

    // The host's next cue state is the operator's to judge: the flag goes.
    cueState (2);
    EXPECT_FALSE (flagged());

    // Play, where the host sends a transport: its moving confirms, its standing still does not.
    receive (RCType::TransportState, { { "maxpos", "200" }, { "pos", "12" }, { "time", "00:00:12:00" } });
    main.show.commands.play();
    tickAfter (1000);
    EXPECT_TRUE (flagged());
    receive (RCType::TransportState, { { "maxpos", "200" }, { "pos", "12" }, { "time", "00:00:12:03" } });
    EXPECT_TRUE (flagged()) << "a lone transport after a second's gap is no movement";
    tickAfter (100);
    receive (RCType::TransportState, { { "maxpos", "200" }, { "pos", "12" }, { "time", "00:00:12:06" } });
    EXPECT_FALSE (flagged()) << "the transport moves: the host plays";
    main.show.commands.play();
    tickAfter (1000);
    EXPECT_FALSE (flagged()) << "Play while playing";

    // A new connection forgets what waited.
    right();
    main.show.state.forgetHostsAnswers();
    tickAfter (2000);
    EXPECT_FALSE (flagged());
}
