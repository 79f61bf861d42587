// The client on a network that changes under it: its own address, a host answering from
// another of its addresses, a host found somewhere else. Real sockets on loopback (any address
// of 127.0.0.0/8 is this machine's own), the client's clocks in the test's hands.

#include "protocol/ConnectionStart.h"

#include "support/HostEndpoint.h"
#include "support/MessageLoop.h"
#include "support/RecordingListener.h"
#include "support/StrangerSocket.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

namespace
{
bool contains (const juce::StringArray& lines, const juce::String& line, int from)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i] == line)
            return true;

    return false;
}

class ChangingNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE (host.isBound());

        auto& client = ConnectionStart::run (remote, listener, "127.0.0.1", {});
        listener.current = &client;
        client.stopTicking(); // the test gives the ticks
        client.clock = [this] { return nowSeconds; };
        client.millisecondClock = [this] { return nowMs; };
        client.connection.heardMs = nowMs; // the connection started now, on the test's clock
        client.localInterfaces = [this] { return interfaces; };
        client.routeToHost = [this] (const juce::String&) { return route; };
        receiveUntil (RCType::ConnectRequest);
    }

    RCClient& client() { return *remote->client; }

    /** One tick of the client, the given time after the last; what the host received before
        it is passed over. */
    void tickAfter (juce::uint32 ms)
    {
        while (host.receiveRecord (20).isValid())
        {}

        nowMs += ms;
        nowSeconds = (juce::int32) (nowMs / 1000);
        client().timerCallback();
    }

    /** The next record of this type the host receives (others are passed over). */
    juce::ValueTree receiveUntil (RCType type)
    {
        for (int i = 0; i < 50; ++i)
        {
            auto record = host.receiveRecord (2000);

            if (! record.isValid() || MessageRecord::integer (record, "RCType") == (int) type)
                return record;
        }

        return {};
    }

    /** Makes the client ping now and returns the ping the host receives. */
    juce::ValueTree ping()
    {
        client().connection.nextPingMs = nowMs;
        tickAfter (1);
        return receiveUntil (RCType::Ping);
    }

    juce::String pingStamp() { return MessageRecord::text (ping(), "t"); }

    /** Whether a cue state sent from this socket reaches the listener. */
    bool cueStateHeard (StrangerSocket& from)
    {
        const auto before = listener.reports.size();

        if (! from.send (MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "2" } })))
            return false;

        return MessageLoop::runUntil ([&] { return contains (listener.reports, "cues 1 2", before); },
            std::chrono::milliseconds (400));
    }

    HostEndpoint host;
    RecordingListener listener;
    std::unique_ptr<RemoteConnection> remote;
    juce::int32 nowSeconds = 100;
    juce::uint32 nowMs = 100000;
    juce::StringArray interfaces { "127.0.0.1" };
    juce::String route; // none: the interfaces decide
};

} // namespace

TEST_F (ChangingNetwork, AnotherAddressIsHeardOnlyOnceItEchoesAPingThatWentToTheHost)
{
    StrangerSocket secondAddress ("127.0.0.2"), stranger ("127.0.0.3");
    ASSERT_TRUE (secondAddress.isBound());
    ASSERT_TRUE (stranger.isBound());

    // The host answers from its second address: not heard, and while the host is silent the
    // client says where the records it dropped came from.
    EXPECT_FALSE (cueStateHeard (secondAddress));
    tickAfter (100);
    EXPECT_EQ (client().ignoredRecordsSource(), "127.0.0.2");

    const auto stamp = pingStamp();
    ASSERT_GT (stamp.getLargeIntValue(), (juce::int64) 1 << 32) << "unpredictable bits above the counter";
    EXPECT_EQ ((juce::uint32) stamp.getLargeIntValue(), client().lastPingTime) << "the counter below them";

    // A stranger who never saw the ping: the old stamp format, guesses near it, other types.
    const auto guesses = { juce::String (client().lastPingTime), juce::String (stamp.getLargeIntValue() + 1),
        juce::String (stamp.getLargeIntValue() ^ ((juce::int64) 1 << 40)), juce::String ("0"), juce::String ("x") };

    for (const auto& guess : guesses)
        ASSERT_TRUE (stranger.send (MessageRecord::build (RCType::Pong, { { "t", guess } })));

    ASSERT_TRUE (stranger.send (MessageRecord::build (RCType::CueState, { { "t", stamp } })));
    EXPECT_FALSE (cueStateHeard (stranger));
    EXPECT_TRUE (client().getProvenSources().isEmpty());
    tickAfter (100);
    EXPECT_EQ (client().ignoredRecordsSource(), "127.0.0.3") << "the one address records came from lately";

    EXPECT_FALSE (cueStateHeard (secondAddress));
    EXPECT_FALSE (cueStateHeard (stranger));
    tickAfter (100);
    EXPECT_EQ (client().ignoredRecordsSource(), "") << "two addresses: none is named";

    // The host's pong from its second address echoes the stamp: heard from then on.
    const auto before = listener.reports.size();
    ASSERT_TRUE (secondAddress.send (MessageRecord::build (RCType::Pong, { { "t", stamp } })));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return listener.reports.size() > before; }));
    EXPECT_EQ (client().getProvenSources(), juce::StringArray ({ "127.0.0.2" }));
    EXPECT_TRUE (cueStateHeard (secondAddress));

    // The stranger still is not; the host is not silent, so nothing is named.
    EXPECT_FALSE (cueStateHeard (stranger));
    tickAfter (100);
    EXPECT_EQ (client().ignoredRecordsSource(), "");

    // A pong echoing a stamp from long ago proves nothing.
    for (int i = 0; i < HostProof::rememberedStamps; ++i)
        pingStamp();

    StrangerSocket late ("127.0.0.4");
    ASSERT_TRUE (late.send (MessageRecord::build (RCType::Pong, { { "t", stamp } })));
    EXPECT_FALSE (cueStateHeard (late));
}

TEST_F (ChangingNetwork, TheAnnouncedAddressIsChosenAgainWhileTheHostIsSilent)
{
    const auto announced = [&] (RCType type) { return MessageRecord::text (receiveUntil (type), "IP"); };

    // Searching: the address is chosen again before the requests, at most once a second.
    interfaces = { "10.77.77.1" };
    tickAfter (1000);
    EXPECT_EQ (announced (RCType::ConnectRequest), "10.77.77.1");

    interfaces = { "10.77.77.5" }; // a Wi-Fi reconnect with a new lease
    tickAfter (500);
    EXPECT_EQ (announced (RCType::ConnectRequest), "10.77.77.1");
    tickAfter (500);
    EXPECT_EQ (announced (RCType::ConnectRequest), "10.77.77.5");

    // The host is heard: the address stays what it is, whatever the interfaces say.
    StrangerSocket hostAnswers ("127.0.0.1");
    auto showInfo = MessageRecord::build (RCType::ShowInfo, { { "ShowID", "3" }, { "Size", "0" } });
    ASSERT_TRUE (hostAnswers.send (showInfo));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return client().connectionState() == 2; }));
    listener.showScreenShown = true;
    interfaces = { "10.77.77.9" };
    tickAfter (1000);
    EXPECT_EQ (MessageRecord::text (ping(), "IP"), "10.77.77.5");

    // Silent past the liveness deadline: hello, a request, and the address chosen again.
    tickAfter (3000);
    EXPECT_EQ (announced (RCType::Hello), "10.77.77.9");
    EXPECT_EQ (announced (RCType::ConnectRequest), "10.77.77.9");

    // Two interfaces on one network: the kernel's route to the host decides, not their order.
    interfaces = { "192.168.1.7", "192.168.1.9" };
    route = "192.168.1.9";
    tickAfter (1000);
    EXPECT_EQ (announced (RCType::ConnectRequest), "192.168.1.9");
}

TEST_F (ChangingNetwork, AHostFoundAtAnotherAddressIsAskedThereAndHeardFromThere)
{
    StrangerSocket newAddress ("127.0.0.2");
    EXPECT_FALSE (cueStateHeard (newAddress));

    client().moveTo ("127.0.0.2", { "127.0.0.2", "127.0.0.6" });
    EXPECT_EQ (MessageRecord::integer (host.receiveRecord(), "RCType"), (int) RCType::Hello);
    EXPECT_EQ (MessageRecord::integer (host.receiveRecord(), "RCType"), (int) RCType::ConnectRequest);
    EXPECT_TRUE (cueStateHeard (newAddress));

    // The old address is not the host's any more.
    StrangerSocket oldAddress ("127.0.0.1");
    EXPECT_FALSE (cueStateHeard (oldAddress));
}

TEST_F (ChangingNetwork, WhatTheOtherAddressSaidBeforeItsProofIsDeliveredOnceAndALaterReplayProvesNothing)
{
    StrangerSocket secondAddress ("127.0.0.2"), eavesdropper ("127.0.0.5");

    // A host that says its table once, from its other address, before any pong: held.
    const auto before = listener.reports.size();
    ASSERT_TRUE (secondAddress.send (MessageRecord::build (RCType::CueTable,
        { { "json", "[{\"cue\": 0}]" }, { "currentcue", "0" }, { "nextcue", "1" } })));
    ASSERT_TRUE (secondAddress.send (MessageRecord::build (RCType::CueState, { { "currentcue", "3" } })));
    ASSERT_TRUE (secondAddress.send (MessageRecord::build (RCType::CueState, { { "currentcue", "4" } })));
    MessageLoop::runFor (std::chrono::milliseconds (100));
    EXPECT_EQ (listener.reports.size(), before) << "nothing heard before the proof";

    // Its pong proves it: the table and the latest cue state arrive, then the pong's own news.
    const auto stamp = pingStamp();
    const auto pong = MessageRecord::build (RCType::Pong, { { "t", stamp } });
    ASSERT_TRUE (secondAddress.send (pong));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return contains (listener.reports, "table [{\"cue\": 0}]", before); }));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return contains (listener.reports, "cues 4 0", before); }));
    EXPECT_FALSE (contains (listener.reports, "cues 3 0", before)) << "only the latest of a kind";

    // Someone who heard that pong replays it from elsewhere once the host is silent again: the
    // stamp has proved its address already.
    tickAfter (4000);
    ASSERT_TRUE (client().isHostSilent());
    ASSERT_TRUE (eavesdropper.send (pong));
    EXPECT_FALSE (cueStateHeard (eavesdropper));
    EXPECT_FALSE (client().getProvenSources().contains ("127.0.0.5"));
}
