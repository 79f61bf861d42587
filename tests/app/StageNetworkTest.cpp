// A stage network that changes under the running program: two machines on one link (the
// program here, the host simulator in the network namespace "host" at 10.211.0.2, joined by a
// veth pair; scripts/with-avahi.sh with QUENTARO_AVAHI_PEER_NETNS=1 builds it, with a DNS-SD
// daemon on this side). Addresses and links change as Wi-Fi and cables change them; each journey
// is judged by the screen (the header's "Connected" in green) and by what the simulator
// receives, and prints how long recovery took.

#include "support/JourneyFixture.h"

#include "discovery/AvahiPublisher.h"

namespace
{
const juce::String remoteInterface { "qavahi0" }, hostInterface { "qavahi1" };
const juce::String hostAddress { "10.211.0.2" };

/** Runs a command to its end; true when it succeeded. */
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return false;

    const auto output = process.readAllProcessOutput();
    const auto ok = process.waitForProcessToFinish (10000) && process.getExitCode() == 0;

    if (! ok)
        ADD_FAILURE() << command.joinIntoString (" ") << ": " << output;

    return ok;
}

/** An `ip` command in this namespace, or with "-n host" in the host's. */
bool ip (const juce::String& arguments)
{
    return run (juce::StringArray::fromTokens ("ip " + arguments, false));
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

class StageNetwork : public Journeys
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (juce::SystemStats::getEnvironmentVariable ("QUENTARO_PEER_NETNS", {}), "host")
            << "runs inside scripts/with-avahi.sh with QUENTARO_AVAHI_PEER_NETNS=1";
        Journeys::SetUp();
    }

    void TearDown() override
    {
        Journeys::TearDown();

        // The next journey finds the network as it was.
        run ({ "ip", "link", "set", remoteInterface, "up" });
        run ({ "sh", "-c",
            "ip addr flush dev " + remoteInterface + " && ip addr add 10.211.0.1/24 dev " + remoteInterface });
        run ({ "sh", "-c",
            "ip -n host addr flush dev " + hostInterface + " && ip -n host addr add " + hostAddress + "/24 dev "
                + hostInterface });
    }

    juce::StringArray simulatorCommand() override
    {
        juce::StringArray command { "/usr/bin/env", "ip", "netns", "exec", "host", QUENTARO_HOST_SIM_PATH,
            "--no-announce" };
        command.addArray (simulatorOptions);
        return command;
    }

    /** The header says "Connected": its status text is green (the latency beside it is left out). */
    bool connectedShown()
    {
        const auto status = showLayout.header.withRight (showLayout.latency.getX());
        return countPixels (shot (status), [] (juce::Colour c) { return near (c, juce::Colour (0xff22c55e), 40); })
            > 40;
    }

    /** Waits for the header to leave "Connected" and come back to it after `change`, and prints
        the time from the change to its return. */
    void expectConnectedAgain (const char* what, Clock::time_point change, std::chrono::seconds within)
    {
        EXPECT_TRUE (eventually ([&] { return connectedShown(); }, within)) << what << ": \"Connected\" again";
        std::cout << "[ stage    ] " << what << ": \"Connected\" " << juce::String (secondsSince (change), 1)
                  << " s after the change" << std::endl;
    }

    /** The next record the simulator receives that contains the text, timed from a change. */
    void expectReceived (const juce::String& text, const char* what, Clock::time_point change,
        std::chrono::seconds within)
    {
        EXPECT_TRUE (simulator->waitForLineContaining (text, within).has_value()) << what;
        std::cout << "[ stage    ] " << what << ": " << text << " at the host "
                  << juce::String (secondsSince (change), 1) << " s after the change" << std::endl;
    }

    /** The host plays on at a key: the Now Playing card follows its cue state. */
    void expectTheHostFollowsTheKeys()
    {
        const auto card = showLayout.nowPlayingCard;
        const auto before = shot (card);
        ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
        ASSERT_TRUE (XScreen::pressKey ("Right"));
        EXPECT_TRUE (simulatorReceived (RCType::PlayNext));
        EXPECT_TRUE (eventually ([&] { return ! sameImage (shot (card), before); }, 3s)) << "Now Playing moves";
    }

    juce::StringArray simulatorOptions;
};
} // namespace

TEST_F (StageNetwork, TheRemotesOwnAddressChangesAndItFollowsByItself)
{
    connectByTyping (hostAddress);
    ASSERT_TRUE (eventually ([&] { return connectedShown(); }, 5s));

    // A Wi-Fi reconnect with a new lease: the address goes, a new one comes 3 s later.
    ASSERT_TRUE (ip ("addr del 10.211.0.1/24 dev " + remoteInterface));
    EXPECT_TRUE (eventually ([&] { return ! connectedShown(); }, 6s)) << "the host is missed";
    std::this_thread::sleep_for (1s);
    ASSERT_TRUE (ip ("addr add 10.211.0.5/24 dev " + remoteInterface));
    const auto change = Clock::now();

    expectReceived ("\"IP\": \"10.211.0.5\"", "own address 10.211.0.1 -> 10.211.0.5", change, 10s);
    expectConnectedAgain ("own address 10.211.0.1 -> 10.211.0.5", change, 10s);
    saveScreenshot ("stage-own-address");
    expectTheHostFollowsTheKeys();
}

TEST_F (StageNetwork, ALinkDownForTenSecondsComesBackByItself)
{
    connectByTyping (hostAddress);
    ASSERT_TRUE (eventually ([&] { return connectedShown(); }, 5s));

    ASSERT_TRUE (ip ("link set " + remoteInterface + " down"));
    EXPECT_TRUE (eventually ([&] { return ! connectedShown(); }, 6s)) << "the host is missed";
    std::this_thread::sleep_for (7s);
    ASSERT_TRUE (ip ("link set " + remoteInterface + " up"));
    const auto change = Clock::now();

    expectConnectedAgain ("link down 10 s, up again", change, 10s);
    expectTheHostFollowsTheKeys();
}

/** The host answers from its second address, 10.211.0.3, whichever one it is asked on. */
class StageNetworkTwoAddresses : public StageNetwork
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ip ("-n host addr add 10.211.0.3/24 dev " + hostInterface));
        simulatorOptions = { "--send-from", "10.211.0.3" };
        StageNetwork::SetUp();
    }
};

TEST_F (StageNetworkTwoAddresses, AHostAnsweringFromItsOtherAddressIsHeardOnceItEchoesAPing)
{
    // The show screen comes up only when the host's show is heard: its pong, from 10.211.0.3,
    // proved that address to be the host's.
    const auto start = Clock::now();
    connectByTyping (hostAddress);
    EXPECT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
    std::cout << "[ stage    ] host answering from 10.211.0.3: \"Connected\" " << juce::String (secondsSince (start), 1)
              << " s after the connection started" << std::endl;
    expectTheHostFollowsTheKeys();
    ASSERT_TRUE (eventually ([&] { return pageShowsCueCells(); }, 5s));

    // A stranger at a third address who never saw the traffic: a pong with a made-up stamp
    // (the counter it might guess), then what would take the screen over.
    ASSERT_TRUE (ip ("-n host addr add 10.211.0.7/24 dev " + hostInterface));
    Subprocess stranger ({ "/usr/bin/env", "ip", "netns", "exec", "host", QUENTARO_HOST_SIM_PATH, "--no-announce",
        "--listen-port", "9300", "--remote", "10.211.0.1", "--send-from", "10.211.0.7", "--no-show" });
    ASSERT_TRUE (stranger.waitForLineContaining ("\"listening\"", 10s));

    const auto cards = showLayout.showCard.getUnion (showLayout.nextCueCard);
    const auto before = settledShot (cards);

    for (auto stamp : { "1", "4294967295", "123456789012" })
        ASSERT_TRUE (stranger.writeLine ("{\"RCType\": 106, \"props\": {\"t\": \"" + juce::String (stamp) + "\"}}"));

    ASSERT_TRUE (stranger.writeLine ("{\"RCType\": 100, \"props\": {\"HostName\": \"Stranger\", \"ShowID\": 999, "
                                     "\"ShowName\": \"Hijacked\", \"Size\": 0}}"));
    ASSERT_TRUE (stranger.writeLine ("{\"RCType\": 109, \"props\": {}}")); // goodbye

    EXPECT_TRUE (throughout ([&] { return pageInPlace() && sameImage (shot (cards), before); }, 2s))
        << "the stranger changes nothing";
    saveScreenshot ("stage-second-address");
}
