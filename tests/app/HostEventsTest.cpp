// What a host says once, around the moment its show comes: nothing of it is lost before the
// show screen is up, and the cards, the page, the slider and the hot cues agree as it appears.

#include "support/ClientFixture.h"
#include "support/StrangerSocket.h"

namespace
{
juce::ValueTree cueState (int current, int next)
{
    return MessageRecord::build (RCType::CueState,
        { { "currentcue", juce::String (current) }, { "nextcue", juce::String (next) } });
}

juce::ValueTree transport (int position)
{
    return MessageRecord::build (RCType::TransportState,
        { { "maxpos", "240" }, { "pos", juce::String (position) },
            { "time", "00:00:" + juce::String (position) + ":00" } });
}

juce::ValueTree hotCues (juce::StringArray names)
{
    auto record = MessageRecord::build (RCType::HotCueList, { { "Size", juce::String (names.size()) } });

    for (int i = 0; i < names.size(); ++i)
    {
        juce::ValueTree row ("C" + juce::String (i));
        row.setProperty ("cueName", names[i], nullptr);
        row.setProperty ("colourCode", "ff22c55e", nullptr);
        record.appendChild (row, nullptr);
    }

    return record;
}

juce::ValueTree markerLoop (int songCue, int marker)
{
    return MessageRecord::build (RCType::MarkerLoopState,
        { { "songCue", juce::String (songCue) }, { "markerNum", juce::String (marker) }, { "enabled", "1" } });
}

const juce::StringArray songs { "Intro", "Verse", "Chorus", "Bridge" };

class HostSaysOnce : public ClientFixture
{
protected:
    void expectShownTogether (const char* what)
    {
        auto& show = main.show;
        EXPECT_TRUE (show.isVisible()) << what;
        EXPECT_FALSE (main.statusLabel.isVisible()) << what;
        EXPECT_EQ (show.nowPlayingCard.getValue(), "2 - Chorus") << what;
        EXPECT_EQ (show.nextCueCard.getValue(), "3 - Bridge") << what;
        EXPECT_EQ (show.positionSlider.getMaximum(), 240.0) << what;
        EXPECT_EQ (show.positionSlider.getValue(), 42.0) << what;
        EXPECT_EQ (show.timeLabel.getText(), "00:00:42:00") << what;
        ASSERT_EQ (show.hotCuePanel.getHotCues().size(), 2u) << what;
        EXPECT_EQ (show.hotCuePanel.getHotCues()[1].cueName, "Confetti") << what;

        // The page hears the same, in the order a page needs it.
        const auto pageState = show.getBridge().pageStateStatements().joinIntoString ("\n");
        EXPECT_TRUE (pageState.contains (WebBridge::setCurrentCueStatement (2, -1))) << what << "\n" << pageState;
        EXPECT_TRUE (pageState.contains (WebBridge::setNextCueStatement (3))) << what << "\n" << pageState;
        EXPECT_TRUE (pageState.contains (WebBridge::setCurrentMarkerLoopStatement ("2", "1", "1"))) << what << "\n"
                                                                                                    << pageState;
        EXPECT_TRUE (pageState.contains (WebBridge::setTransportPositionStatement (42))) << what << "\n" << pageState;
    }
};
} // namespace

TEST_F (HostSaysOnce, ItsStateIsShownWithTheShowScreenWhateverCameFirst)
{
    // Each order a burst may take on the wire, once; nothing is repeated, and no status poll runs
    // between the records (they are handled in one turn of the message loop).
    struct Case
    {
        const char* what;
        std::vector<juce::ValueTree> records;
    };

    const Case cases[] = {
        { "the show first, its state after",
            { showInfo (songs, 7), cueState (2, 3), transport (42), hotCues ({ "Smoke", "Confetti" }),
                markerLoop (2, 1) } },
        { "its state first, the show after",
            { cueState (2, 3), transport (42), hotCues ({ "Smoke", "Confetti" }), markerLoop (2, 1),
                showInfo (songs, 7) } },
        { "the latest of each kind counts",
            { cueState (0, 1), transport (5), hotCues ({ "Old" }), cueState (2, 3), transport (42),
                hotCues ({ "Smoke", "Confetti" }), markerLoop (2, 1), showInfo (songs, 7) } },
    };

    for (const auto& c : cases)
    {
        main.connectToHost ("127.0.0.1", "Stage");
        ASSERT_NE (client(), nullptr);
        client()->stopTicking();
        client()->clock = [this] { return now; };
        ASSERT_FALSE (main.show.isVisible()) << c.what;

        for (const auto& record : c.records)
            receive (record);

        expectShownTogether (c.what);

        // The operator leaves; the next connection starts from nothing.
        main.showConnectScreen();
        main.disconnectRemote();
    }
}

TEST_F (HostSaysOnce, WhatAConnectionHeldIsForgottenWithIt)
{
    receive (cueState (2, 3));
    receive (hotCues ({ "Smoke" }));

    main.disconnectRemote();
    main.connectToHost ("127.0.0.1", "Stage");
    client()->stopTicking();
    receive (showInfo (songs, 8));

    EXPECT_TRUE (main.show.isVisible());
    EXPECT_EQ (main.show.nowPlayingCard.getValue(), "-");
    EXPECT_TRUE (main.show.hotCuePanel.getHotCues().empty());
}

TEST_F (HostSaysOnce, ANextCueTheHostNeverConfirmsIsNotTakenEvenBeforeItNamedOne)
{
    nowMs = 10000;
    useTestClock();
    receive (showInfo (songs, 9));

    // No cue state at all: the choice goes out, is not confirmed within a second, and stays on
    // the card (there is no cue of the host's to go back to).
    main.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &main);
    EXPECT_EQ (main.show.nextCueCard.getTitle(), "Next Cue - sent");

    nowMs += 1000;
    client()->timerCallback();
    EXPECT_EQ (main.show.nextCueCard.getTitle(), "Next Cue - not taken by host");
    EXPECT_EQ (main.show.nextCueCard.getValue(), main.show.state.cueText (main.show.state.nextCue));
    EXPECT_GE (main.show.state.nextCue, 0);
}

TEST_F (HostSaysOnce, APinTheHostTookIsSentAgainByItselfWhenItAsksAgain)
{
    const auto pinsSent = [&]
    {
        juce::StringArray pins;

        for (auto& record : drain())
            if (MessageRecord::integer (record, "RCType") == (int) RCType::SubmitPin)
                pins.add (MessageRecord::text (record, "Pin"));

        return pins;
    };

    // The first time, the operator types it.
    receive (MessageRecord::build (RCType::PinRequired));
    EXPECT_TRUE (main.pinOverlay.isVisible());
    main.submitRemotePin ("4321");
    EXPECT_EQ (pinsSent(), juce::StringArray ("4321"));
    receive (showInfo (songs, 7));
    EXPECT_FALSE (main.pinOverlay.isVisible());

    // The host asks again (it pairs by address, and the remote's changed): the PIN goes again,
    // then a connection request, and the card never shows.
    receive (MessageRecord::build (RCType::PinRequired));
    EXPECT_FALSE (main.pinOverlay.isVisible());
    EXPECT_EQ (pinsSent(), juce::StringArray ("4321"));
    ASSERT_TRUE (MessageLoop::runUntil (
        [&]
        {
            client()->timerCallback(); // the tick the delayed request is due at
            auto record = host.receiveRecord (0);
            return record.isValid() && MessageRecord::integer (record, "RCType") == (int) RCType::ConnectRequest;
        }));
    receive (showInfo (songs, 7));
    EXPECT_FALSE (main.pinOverlay.isVisible());

    // Once more after it took it again; this time the host refuses it (its PIN was changed):
    // now the operator is asked, and told why.
    receive (MessageRecord::build (RCType::PinRequired));
    EXPECT_EQ (pinsSent(), juce::StringArray ("4321"));
    EXPECT_FALSE (main.pinOverlay.isVisible());
    receive (MessageRecord::build (RCType::PinRejected));
    EXPECT_TRUE (main.pinOverlay.isVisible());
    EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "Incorrect PIN. Try again.");

    // What the operator types then is the one sent again next time.
    main.submitRemotePin ("8765");
    receive (showInfo (songs, 7));
    receive (MessageRecord::build (RCType::PinRequired));
    EXPECT_TRUE (pinsSent().contains ("8765"));
    EXPECT_FALSE (main.pinOverlay.isVisible());
}

TEST_F (HostSaysOnce, AStrangersRecordsAnywhereAmongTheHostsNeverLeaveTheCardsAndThePageApart)
{
    // A stranger on the network says its show, its table, a PIN request and a goodbye, at every
    // place among a host's records and with time passing between them (the client's ticks, its
    // pings and its status poll on the test's clock): a host that answers every ping, and one
    // that says each thing once and answers nothing. Whatever the schedule, the show screen stays
    // up on the host's show, and the cards and the page name the cues the host said last.
    const auto strangers = StrangerSocket::showAndGoodbyeRecords();

    useTestClock();
    juce::Random random (48);
    StrangerSocket stranger ("127.0.0.77");
    ASSERT_TRUE (stranger.isBound());

    for (int round = 0; round < 200; ++round)
    {
        const auto answersPings = round % 2 == 0;
        SCOPED_TRACE ("round " + std::to_string (round) + (answersPings ? ", host answers pings" : ", silent host"));

        main.connectToHost ("127.0.0.1", "Stage");
        ASSERT_NE (client(), nullptr);
        client()->stopTicking();
        client()->clock = [this] { return now; };
        useTestClock();
        drain (0);
        statements.clear();

        // The host's records in their order (its show, a first cue state from the host that
        // answers, its next cue state last), the stranger's in theirs, shuffled together.
        std::vector<std::pair<bool, juce::ValueTree>> hosts { { true, showInfo (songs, 7) } };

        if (answersPings)
            hosts.push_back ({ true, cueState (0, 1) });

        std::vector<std::pair<bool, juce::ValueTree>> schedule;
        size_t h = 0, s = 0;

        while (h < hosts.size() || s < strangers.size())
        {
            if (s == strangers.size() || (h < hosts.size() && random.nextBool()))
                schedule.push_back (hosts[h++]);
            else
                schedule.push_back ({ false, strangers[s++] });
        }

        schedule.push_back ({ true, cueState (2, 0) });

        for (const auto& [fromHost, record] : schedule)
        {
            // Up to three seconds of the client's ticks before each record.
            for (auto ticks = random.nextInt (30); ticks > 0; --ticks)
            {
                ASSERT_NE (client(), nullptr) << "the connection ended";
                tickAfter (100);
                now = (juce::int32) (nowMs / 1000);

                for (auto& sent : drain (0))
                    if (answersPings && MessageRecord::integer (sent, "RCType") == (int) RCType::Ping)
                        receive (MessageRecord::build (RCType::Pong, { { "t", MessageRecord::text (sent, "t") } }));
            }

            ASSERT_NE (client(), nullptr) << "the connection ended";
            if (fromHost)
            {
                client()->handleIncoming (MessageRecord::toBytes (record), client()->getHostAddress());
                continue;
            }

            // The stranger's datagram takes the real way in, through the client's socket, and
            // is judged there: the schedule goes on once it has been counted as a stranger's.
            const auto before = client()->strangerDatagrams();
            ASSERT_TRUE (stranger.send (record));
            EXPECT_TRUE (MessageLoop::runUntil ([&] { return client()->strangerDatagrams() > before; }))
                << "the stranger's record was taken for the host's";
        }

        ASSERT_TRUE (main.show.isVisible());
        EXPECT_FALSE (main.pinOverlay.isVisible());
        EXPECT_EQ (main.show.state.showId, 7);
        EXPECT_EQ (main.show.nowPlayingCard.getValue(), "2 - Chorus");
        EXPECT_EQ (main.show.nextCueCard.getValue(), "0 - Intro");

        const auto pageState = main.show.getBridge().pageStateStatements().joinIntoString ("\n");
        EXPECT_TRUE (pageState.contains ("setCurrentCue(2, ")) << pageState;
        EXPECT_TRUE (pageState.contains (WebBridge::setNextCueStatement (0))) << pageState;
        EXPECT_FALSE (pageState.contains ("Fake")) << pageState;

        main.showConnectScreen();
        main.disconnectRemote();
    }
}
