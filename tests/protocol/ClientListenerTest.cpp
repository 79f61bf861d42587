// The client on its own, below every screen: real sockets on loopback, and a listener that
// records what the client reports. Nothing here links a component.

#include "protocol/ConnectionStart.h"

#include "support/HostEndpoint.h"
#include "support/MessageLoop.h"
#include "support/RecordingListener.h"
#include "support/StrangerSocket.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
juce::StringArray lines (std::initializer_list<juce::String> texts)
{
    juce::StringArray array;

    for (auto& text : texts)
        array.add (text);

    return array;
}

/** The voluntary context switches of this process's thread of the given name, or -1 when there
    is none. */
long wakeUpsOfThread (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }

    return -1;
}

class ClientListenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE (host.isBound());
        ASSERT_TRUE (hostAnswers.isBound());

        auto& client = ConnectionStart::run (remote, listener, "127.0.0.1", {});
        listener.current = &client;
        client.stopTicking(); // the test gives the ticks
    }

    RCClient& client() { return *remote->client; }

    /** Sends records from the host and waits until the listener has that many more reports. */
    void hostSends (std::initializer_list<juce::ValueTree> records, int expectedReports)
    {
        const auto target = listener.reports.size() + expectedReports;

        for (auto& record : records)
            ASSERT_TRUE (hostAnswers.send (record));

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return listener.reports.size() >= target; }));
    }

    HostEndpoint host;
    StrangerSocket hostAnswers { "127.0.0.1" }; // the host, answering from a port of its own
    RecordingListener listener;
    std::unique_ptr<RemoteConnection> remote;
};
} // namespace

TEST_F (ClientListenerTest, TheHostsRecordsReachTheListenerAsValues)
{
    // The connection start said hello and asked to connect.
    EXPECT_EQ (MessageRecord::integer (host.receiveRecord(), "RCType"), (int) RCType::Hello);
    EXPECT_EQ (MessageRecord::integer (host.receiveRecord(), "RCType"), (int) RCType::ConnectRequest);

    auto showInfo = MessageRecord::build (RCType::ShowInfo,
        { { "HostName", "Stage" }, { "ShowID", "7" }, { "ShowName", "Gala" }, { "Size", "2" } });
    showInfo.appendChild (juce::ValueTree ("S0", { { "SID", "1" }, { "SN", "Intro" } }), nullptr);
    showInfo.appendChild (juce::ValueTree ("S1", { { "SID", "2" }, { "SN", "Verse" } }), nullptr);

    const auto connected = "status " + juce::String ((int) ConnectionStatus::connected);
    hostSends ({ showInfo }, 3);
    EXPECT_EQ (listener.reports, lines ({ "host Stage", connected, "showLoaded 7 Gala 2" }));
    EXPECT_EQ (client().connectionState(), 2);

    // The host repeats its announcement: the show on the screen is not loaded again.
    listener.reports.clear();
    hostSends ({ showInfo, MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "0" } }),
                   MessageRecord::build (RCType::TransportState,
                       { { "pos", "42" }, { "maxpos", "240" }, { "time", "00:00:42:00" } }),
                   MessageRecord::build (RCType::CueTable, { { "json", "[]" } }),
                   MessageRecord::build (RCType::MarkerLoopState, { { "markerNum", "3" } }),
                   MessageRecord::build (RCType::HotCueList, { { "Size", "0" } }) },
        12);
    EXPECT_EQ (listener.reports,
        lines ({ connected, "host Stage", connected, "cues 1 0", connected, "transport 42/240 00:00:42:00", connected,
            "table []", connected, "loop 3", connected, "hotCues 0" }));
    EXPECT_EQ (listener.heard, 7);

    // A command the operator gives is reported once it went out.
    listener.reports.clear();
    client().sendNextCue (1);
    EXPECT_EQ (listener.reports, juce::StringArray ({ "nextCueSent 1" }));

    listener.reports.clear();
    hostSends ({ MessageRecord::build (RCType::HostDisconnect) }, 1);
    EXPECT_EQ (listener.reports, juce::StringArray ({ "hostDisconnected" }));
}

TEST_F (ClientListenerTest, AClientLetGoReportsNothingMore)
{
    hostSends ({ MessageRecord::build (RCType::PinRequired) }, 1);
    EXPECT_EQ (listener.reports, juce::StringArray ({ "pinRequired" }));

    // The program holds another connection now: this client's records belong to no one.
    listener.current = nullptr;
    listener.reports.clear();
    ASSERT_TRUE (hostAnswers.send (MessageRecord::build (RCType::CueState, { { "currentcue", "1" } })));
    ASSERT_TRUE (hostAnswers.send (MessageRecord::build (RCType::HostDisconnect)));
    MessageLoop::runUntil ([] { return false; }, std::chrono::milliseconds (300));
    client().timerCallback();
    EXPECT_TRUE (listener.reports.isEmpty()) << listener.reports.joinIntoString (", ");
}

TEST_F (ClientListenerTest, TheReceiverThreadSleepsUntilADatagramArrivesAndEndsAtOnceWhenStopped)
{
    const juce::String receiver { "Quentaro recv" };
    hostSends ({ MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "2" } }) }, 1);

    // Left alone for half a second, the thread does not wake (it used to, ten times a second).
    const auto before = wakeUpsOfThread (receiver);
    ASSERT_GE (before, 0);
    MessageLoop::runUntil ([] { return false; }, std::chrono::milliseconds (500));
    EXPECT_LE (wakeUpsOfThread (receiver) - before, 1);

    // One datagram wakes it once.
    hostSends ({ MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "2" } }) }, 1);
    EXPECT_LE (wakeUpsOfThread (receiver) - before, 3);

    remote = nullptr;
    EXPECT_EQ (wakeUpsOfThread (receiver), -1);
}
