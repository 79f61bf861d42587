#include "support/ClientFixture.h"

namespace
{
const juce::Colour red { 0xffef4444 };
const juce::Colour amber { 0xfffbbf24 };
const juce::Colour green { 0xff22c55e };

class Lifecycle : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        useTestClock();
    }

    /** Ticks 100 ms apart on the test's clock, as the client's own come while it is busy; the
        host heard just before each (its pongs), so that no quick ping joins in. */
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            client()->lastRecordMs = nowMs;
            tickAfter (100);
        }
    }
};
} // namespace

TEST_F (Lifecycle, ConnectionStartSendsHelloThenRequestAndShowsConnecting)
{
    // A second start replaces the client; its first two datagrams are the hello and the request.
    std::weak_ptr<RCClient> first = main.remote->client;
    main.connectToHost ("127.0.0.1", "Stage");
    EXPECT_TRUE (first.expired());

    auto records = drain();
    ASSERT_GE (records.size(), 2u);
    EXPECT_EQ (typesOf (records)[0], 0);
    EXPECT_EQ (typesOf (records)[1], 1);
    EXPECT_EQ (records[0].getPropertyName (1).toString(), "IP");
    EXPECT_EQ (records[0].getPropertyName (2).toString(), "DeviceName");
    EXPECT_EQ (MessageRecord::text (records[1], "IP"), "127.0.0.1");

    EXPECT_EQ (main.statusLabel.getText(), "Status : Connecting...");
    EXPECT_EQ (main.show.header.latencyLabel.getText(), "-- ms");
    EXPECT_EQ (main.hostAddress, "127.0.0.1");
    EXPECT_EQ (main.show.state.connectAddress, "127.0.0.1");
    EXPECT_EQ (main.show.state.connectName, "Stage");
    EXPECT_TRUE (main.isTimerRunning (MainComponent::statusPollTimer));
    EXPECT_TRUE (client()->isTimerRunning());
    EXPECT_TRUE (main.connectPanel.isVisible());
}

TEST_F (Lifecycle, ASilentHostGetsThreeDatagramsATickAndAPingASecondThenTwoASecondAfterTenSeconds)
{
    // Deadline 0: the very first tick is already "failed": a request, then hello and a request.
    // The first ping goes a second later.
    const auto startMs = nowMs;
    client()->timerCallback();
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 1, 0, 1 }));
    EXPECT_EQ (main.statusLabel.getText(), "Status : Connection failed - retrying...");
    EXPECT_EQ (main.statusLabel.findColour (juce::Label::textColourId), red);

    // Silent: a tick every 100 ms; the regular ping a second after the first tick.
    for (int i = 0; i < 10; ++i)
        tickAfter (100);

    auto records = drain();
    ASSERT_EQ (records.size(), 31u); // 10 ticks of three, and the tenth tick's ping after its request
    auto& ping = records[28];
    EXPECT_EQ (MessageRecord::integer (ping, "RCType"), 14);
    // The millisecond counter in the stamp's low 32 bits (the latency is read from them).
    EXPECT_EQ ((juce::uint32) MessageRecord::integer64 (ping, "t"), client()->lastPingTime);
    EXPECT_EQ (ping.getPropertyName (2).toString(), "IP");

    // Ten seconds into the silence: once a second a connection request and, in turn, hello or
    // a ping (which proves an address of a host that answers from another); no quick pings.
    while (nowMs - startMs < ConnectionMachine::backOffAfterMs)
        tickAfter (100);

    drain();

    for (int i = 0; i < 40; ++i)
        tickAfter (100);

    const auto types = typesOf (drain());
    const auto count = [&types] (int type) { return std::count (types.begin(), types.end(), type); };
    EXPECT_EQ (types.size(), 8u);
    EXPECT_EQ (count (1), 4);
    EXPECT_EQ (count (0), 2);
    EXPECT_EQ (count (14), 2);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Connection failed - retrying...");
}

TEST_F (Lifecycle, StatesDecideHowOftenConnectionRequestsGoOut)
{
    receive (RCType::HotCueList, { { "Size", "0" } }); // from the address in use: alive for three seconds
    drain();

    struct Case
    {
        int state;
        int requestsIn40Ticks;
    };

    for (auto c : { Case { 0, 40 }, Case { 1, 2 }, Case { 2, 0 } })
    {
        // The state entered now (a request every 2 s from then in state 1), a ping due in 1 s.
        client()->connection.state = ConnectionMachine::State::searching;

        if (c.state > 0)
            client()->connection.showAnnounced (c.state == 2, nowMs);

        client()->connection.nextPingMs = nowMs + 1000;
        client()->connection.heardMs = nowMs; // heard just now (the seconds clock stands)
        ticks (40);

        auto types = typesOf (drain());
        EXPECT_EQ (std::count (types.begin(), types.end(), 1), c.requestsIn40Ticks) << "state " << c.state;
        EXPECT_EQ (std::count (types.begin(), types.end(), 14), 4) << "state " << c.state;
    }
}

TEST_F (Lifecycle, SilenceOnTheShowScreenReconnectsWithoutLeavingIt)
{
    loadShow ({ "A", "B" });
    receive (RCType::Pong, { { "t", "0" } });
    EXPECT_EQ (main.show.header.statusText, "Connected");
    drain();

    struct Case
    {
        int silentSeconds;
        const char* status;
        juce::Colour colour;
    };

    const auto lastHeard = now;

    for (auto c : { Case { 3, "Connected", green }, Case { 4, "Reconnecting...", amber },
             Case { 13, "Reconnecting...", amber }, Case { 14, "Connection failed - retrying...", red } })
    {
        now = lastHeard + c.silentSeconds;
        client()->timerCallback();
        EXPECT_EQ (main.show.header.statusText, c.status) << c.silentSeconds << " s";
        EXPECT_EQ (main.show.header.statusColour, c.colour) << c.silentSeconds << " s";
    }

    EXPECT_EQ (client()->connectionState(), 2);
    EXPECT_TRUE (main.show.isVisible());
    EXPECT_EQ (main.show.header.latencyLabel.getText(), "-- ms");
    // A hello and a connection request on each silent tick, so that a host that restarted
    // announces its show again.
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 0, 1, 0, 1, 0, 1 }));

    receive (RCType::CueState);
    EXPECT_EQ (main.show.header.statusText, "Connected");
}

TEST_F (Lifecycle, SilenceInStateOneOnTheConnectScreenFallsBackToStateZero)
{
    receive (RCType::ShowInfo, { { "ShowID", "-1" } });
    EXPECT_EQ (client()->connectionState(), 1);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Waiting for Show Session Load");

    now += 4;
    client()->timerCallback();
    EXPECT_EQ (client()->connectionState(), 0);
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 0 }));

    client()->timerCallback();
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 1, 0, 1 }));
}

TEST_F (Lifecycle, PinRequiredPausesEverythingUntilTheHostAcceptsTheRemote)
{
    receive (RCType::PinRequired);
    EXPECT_TRUE (client()->connection.pinPending);
    EXPECT_TRUE (client()->isAskingForPin());
    EXPECT_TRUE (main.pinOverlay.isVisible());
    EXPECT_EQ (main.statusLabel.getText(), "Status : PIN required");

    // Nothing goes out while the host waits for a PIN, however long it stays silent.
    now += 100;
    ticks (25);
    EXPECT_TRUE (drain().empty());

    receive (RCType::PinRejected);
    EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "Incorrect PIN. Try again.");
    EXPECT_TRUE (client()->connection.pinPending);
    ticks (25);
    EXPECT_TRUE (drain().empty());

    receive (RCType::ShowInfo, { { "ShowID", "4" }, { "Size", "0" } });
    EXPECT_FALSE (client()->connection.pinPending);
    EXPECT_FALSE (client()->isAskingForPin());
    EXPECT_FALSE (main.pinOverlay.isVisible());

    ticks (10);
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 14 }));
}

TEST_F (Lifecycle, HostDisconnectReturnsToTheConnectScreenFromAnywhere)
{
    loadShow ({ "A", "B" });
    receive (RCType::PinRequired);
    std::weak_ptr<RCClient> watch = main.remote->client;

    receive (RCType::HostDisconnect);

    EXPECT_EQ (main.remote, nullptr);
    EXPECT_TRUE (watch.expired());
    EXPECT_FALSE (main.pinOverlay.isVisible());
    EXPECT_TRUE (main.connectPanel.isVisible());
    EXPECT_FALSE (main.show.isVisible());
    EXPECT_TRUE (main.statusLabel.isVisible());
    EXPECT_FALSE (main.isTimerRunning (MainComponent::statusPollTimer));
    EXPECT_EQ (main.statusLabel.getText(), "Status : Disconnected by host");
    EXPECT_EQ (main.statusLabel.findColour (juce::Label::textColourId), red);

    EXPECT_EQ (main.show.state.showId, -1);
    EXPECT_EQ (main.show.state.songCount(), 0);
    EXPECT_EQ (main.show.state.currentCue, -1);
    EXPECT_EQ (main.show.state.nextCue, 0);
    EXPECT_EQ (main.show.showCard.getValue(), "-");
    EXPECT_EQ (main.show.timeLabel.getText(), "00:00:00:00");
    EXPECT_TRUE (main.show.state.hostName.isEmpty() && main.show.state.connectAddress.isEmpty());

    // Nothing is said to the host, and the pings stop.
    EXPECT_TRUE (host.staysQuiet (300));
}

TEST_F (Lifecycle, OperatorDisconnectSendsNothing)
{
    loadShow ({ "A" });
    std::weak_ptr<RCClient> watch = main.remote->client;
    main.disconnectRemote();

    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (host.staysQuiet (300));
}
