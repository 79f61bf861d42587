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
            "--no-announce", "--minimal" };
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

    /** Waits, after `change`, for the first record heard (the silence's amber goes) and for the
        header's "Connected", and prints the times from the change. */
    void expectConnectedAgain (const char* what, Clock::time_point change, std::chrono::seconds within)
    {
        EXPECT_TRUE (eventually ([&] { return ! noReplyShown(); }, within)) << what << ": the host heard again";
        const auto heard = secondsSince (change);
        EXPECT_TRUE (eventually ([&] { return connectedShown(); }, within)) << what << ": \"Connected\" again";
        std::cout << "[ stage    ] " << what << ": first record heard " << juce::String (heard, 1)
                  << " s, \"Connected\" " << juce::String (secondsSince (change), 1) << " s after the change"
                  << std::endl;
    }

    /** A fresh connection on the same network, for reference: from the Return that asks for it
        to "Connected". */
    void connectAndPrintReference (const juce::String& address)
    {
        const auto start = Clock::now();
        connectByTyping (address);
        ASSERT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
        std::cout << "[ stage    ] reference: a fresh connection to " << address << ": \"Connected\" "
                  << juce::String (secondsSince (start), 1) << " s after the first key of its address" << std::endl;
    }

    /** The next record the simulator receives that contains the text, timed from a change. */
    void expectReceived (const juce::String& text, const char* what, Clock::time_point change,
        std::chrono::seconds within)
    {
        EXPECT_TRUE (simulator->waitForLineContaining (text, within).has_value()) << what;
        std::cout << "[ stage    ] " << what << ": " << text << " at the host "
                  << juce::String (secondsSince (change), 1) << " s after the change" << std::endl;
    }

    /** The operator connects to the host the list shows: its pill at the end of the first row.
        Returns once the host has been asked. */
    void connectToTheFirstListedHost()
    {
        const auto list = connectLayout.list + connectPanelArea.getPosition();
        ASSERT_TRUE (eventually (
            [&] {
                return clickAt ({ list.getRight() - 50, list.getY() + 26 })
                    && simulatorReceived (RCType::ConnectRequest, 1s);
            },
            15s))
            << "the host is listed and connected to";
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
    connectAndPrintReference (hostAddress);

    // A Wi-Fi reconnect with a new lease: the address goes, a new one comes 3 s later.
    ASSERT_TRUE (ip ("addr del 10.211.0.1/24 dev " + remoteInterface));
    EXPECT_TRUE (eventually ([&] { return ! connectedShown() && noReplyShown(); }, 6s)) << "the host is missed";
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
    EXPECT_TRUE (eventually ([&] { return ! connectedShown() && noReplyShown(); }, 6s)) << "the host is missed";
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

TEST_F (StageNetwork, AHostFoundByDiscoveryIsFollowedToItsNewAddress)
{
    ASSERT_TRUE (AvahiPublisher::isDaemonAvailable());
    auto addressRecord = AvahiPublisher::address ("stage-host.local", hostAddress);
    auto service = AvahiPublisher::service ("QUENTARO Stage", 9212, "stage-host.local");
    ASSERT_TRUE (addressRecord->waitUntilEstablished());
    ASSERT_TRUE (service->waitUntilEstablished());

    connectToTheFirstListedHost();
    expectShowScreen();
    ASSERT_TRUE (eventually ([&] { return connectedShown(); }, 5s));

    // The host gets a new address (its own new lease) and announces itself there.
    while (simulator->readLine (100ms).has_value())
    {}

    ASSERT_TRUE (ip ("-n host addr del " + hostAddress + "/24 dev " + hostInterface));
    ASSERT_TRUE (ip ("-n host addr add 10.211.0.4/24 dev " + hostInterface));
    addressRecord = nullptr;
    service = nullptr;
    EXPECT_TRUE (eventually ([&] { return ! connectedShown() && noReplyShown(); }, 6s)) << "the host is missed";
    addressRecord = AvahiPublisher::address ("stage-host.local", "10.211.0.4");
    service = AvahiPublisher::service ("QUENTARO Stage", 9212, "stage-host.local");
    ASSERT_TRUE (addressRecord->waitUntilEstablished());
    ASSERT_TRUE (service->waitUntilEstablished());
    const auto change = Clock::now();

    expectReceived ("\"RCType\": 1,", "discovered host 10.211.0.2 -> 10.211.0.4", change, 10s);
    expectConnectedAgain ("discovered host 10.211.0.2 -> 10.211.0.4", change, 10s);
    saveScreenshot ("stage-host-moved");
    expectTheHostFollowsTheKeys();

    // The connect screen's recent addresses have the new one first.
    const auto recent = juce::File (home.getFile().getChildFile (".config/Application Support/QUENTARO/RecentIPs.txt"));
    EXPECT_TRUE (eventually ([&] { return recent.loadFileAsString().startsWith ("10.211.0.4"); }, 2s))
        << recent.loadFileAsString();
}

/** A host that sends this remote what it is told to (to 10.211.0.1), and nothing by itself. */
class StageNetworkTalkingHost : public StageNetwork
{
protected:
    void SetUp() override
    {
        simulatorOptions = { "--remote", "10.211.0.1", "--refresh-ms", "0" };
        StageNetwork::SetUp();
    }
};

TEST_F (StageNetworkTalkingHost, TheStatusNamesTheAddressWhoseRecordsAreIgnored)
{
    // The operator typed an address where no host is, while the host at 10.211.0.2 talks to
    // this remote: the status line says where the records it drops come from.
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.editor.getCentre()));
    ASSERT_TRUE (XScreen::typeText ("10.211.0.9"));
    ASSERT_TRUE (XScreen::pressKey ("Return"));

    const juce::Rectangle<int> statusLine { 0, 760, 1200, 40 };
    MainComponent reference;
    reference.setSize (1200, 800);
    const auto rendered = [&] (const juce::String& text, juce::Colour colour)
    {
        reference.setRemoteStatus (text, colour);
        return reference.createComponentSnapshot (statusLine, true, 1.0f);
    };
    const auto named = rendered ("Host not found - answers from 10.211.0.2 ignored", juce::Colour (0xffff0000));
    const auto plain = rendered ("Host not found - retrying", juce::Colour (0xffff0000));

    const auto cueState = "{\"RCType\": 101, \"props\": {\"currentcue\": 1, \"nextcue\": 2}}";
    EXPECT_TRUE (
        eventually ([&] { return simulator->writeLine (cueState) && sameImage (shot (statusLine), named); }, 6s))
        << "the status names 10.211.0.2";
    saveScreenshot ("stage-ignored-records");

    // The host stops: three seconds later the usual words are back.
    EXPECT_TRUE (eventually ([&] { return sameImage (shot (statusLine), plain); }, 6s));
    saveScreenshot ("stage-ignored-records-gone");
}

/** The host has two addresses, 10.211.0.2 and 10.211.0.3, and discovery lists both for its
    service (as DNS-SD goes on listing an address that went, for as long as the service lives). */
class StageNetworkListedTwice : public StageNetwork
{
protected:
    void SetUp() override
    {
        // Either address may go while the other stays (by default the kernel takes a network's
        // other addresses with its first one).
        ASSERT_TRUE (run ({ "ip", "netns", "exec", "host", "sysctl", "-q", "-w",
            "net.ipv4.conf." + hostInterface + ".promote_secondaries=1" }));
        ASSERT_TRUE (ip ("-n host addr add 10.211.0.3/24 dev " + hostInterface));
        StageNetwork::SetUp();
    }

    void TearDown() override
    {
        service = nullptr;
        records.clear();
        StageNetwork::TearDown(); // which leaves the host 10.211.0.2 alone
    }

    /** Publishes the host's two addresses and its service, and connects to the first row of
        the host list; returns once the host has been asked. */
    void connectFromTheList()
    {
        ASSERT_TRUE (AvahiPublisher::isDaemonAvailable());

        for (auto* address : { "10.211.0.2", "10.211.0.3" })
        {
            records.push_back (AvahiPublisher::address ("stage-host.local", address));
            ASSERT_TRUE (records.back()->waitUntilEstablished());
        }

        service = AvahiPublisher::service ("QUENTARO Stage", 9212, "stage-host.local");
        ASSERT_TRUE (service->waitUntilEstablished());

        connectToTheFirstListedHost();
    }

    /** Waits until the recent addresses name an address first: where the host answered after
        a move. Returns the seconds it took from the change, or -1. */
    double movedTo (const juce::String& address, Clock::time_point change, std::chrono::seconds within)
    {
        return eventually ([&] { return recentAddress() == address; }, within) ? secondsSince (change) : -1.0;
    }

    /** The address connected to: the first of the recent addresses. */
    juce::String recentAddress()
    {
        const auto recent = home.getFile().getChildFile (".config/Application Support/QUENTARO/RecentIPs.txt");
        return juce::StringArray::fromLines (recent.loadFileAsString())[0].trim();
    }

    std::vector<std::unique_ptr<AvahiPublisher>> records;
    std::unique_ptr<AvahiPublisher> service;
};

TEST_F (StageNetworkListedTwice, TheAddressInUseIsKeptThroughADropAndLeftOnlyForOneThatAnswers)
{
    connectFromTheList();
    ASSERT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
    const auto first = recentAddress();
    const auto second = first == "10.211.0.2" ? juce::String ("10.211.0.3") : juce::String ("10.211.0.2");
    ASSERT_TRUE (first == "10.211.0.2" || first == "10.211.0.3") << first;

    while (simulator->readLine (100ms).has_value())
    {}

    // A two-second drop of the address in use: it is kept (the recent addresses would name
    // another one the host answered at).
    ASSERT_TRUE (ip ("-n host addr del " + first + "/24 dev " + hostInterface));
    std::this_thread::sleep_for (2s);
    ASSERT_TRUE (ip ("-n host addr add " + first + "/24 dev " + hostInterface));
    EXPECT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
    EXPECT_TRUE (throughout ([&] { return recentAddress() == first; }, 6s)) << "a 2 s drop keeps the address";

    // The address in use goes for good: after five silent seconds, the other one.
    ASSERT_TRUE (ip ("-n host addr del " + first + "/24 dev " + hostInterface));
    const auto gone = Clock::now();
    const auto moved = movedTo (second, gone, 15s);
    std::cout << "[ stage    ] address in use " << first << " gone, the host answered at " << second << " "
              << juce::String (moved, 1) << " s after the change (a move waits for 5 s of silence)" << std::endl;
    EXPECT_GE (moved, 4.5) << "moved, and not before five seconds of silence";
    EXPECT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
    expectTheHostFollowsTheKeys();

    // The old address answers again while the new one is dead: commands follow the one that
    // answers, and "Connected" is its.
    ASSERT_TRUE (ip ("-n host addr add " + first + "/24 dev " + hostInterface));
    ASSERT_TRUE (ip ("-n host addr del " + second + "/24 dev " + hostInterface));
    const auto swapped = Clock::now();
    EXPECT_TRUE (eventually ([&] { return ! connectedShown(); }, 5s)) << "the dead address is not \"Connected\"";
    const auto back = movedTo (first, swapped, 15s);
    std::cout << "[ stage    ] the old address back, the new one dead: the host answered at " << first << " "
              << juce::String (back, 1) << " s after the change" << std::endl;
    EXPECT_GE (back, 4.5);
    EXPECT_TRUE (eventually ([&] { return connectedShown(); }, 5s));
    saveScreenshot ("stage-listed-twice");
    expectTheHostFollowsTheKeys();
}

/** The same host, asking for a PIN; it pairs by the remote's address. */
class StageNetworkListedTwiceWithPin : public StageNetworkListedTwice
{
protected:
    void SetUp() override
    {
        simulatorOptions = { "--pin", "1234" };
        StageNetworkListedTwice::SetUp();
    }
};

TEST_F (StageNetworkListedTwiceWithPin, APinTypedDuringASilenceIsKeptAndSentAgainByItselfAfterAnAddressChange)
{
    connectFromTheList();
    ASSERT_TRUE (eventually ([&] { return pinCardShown(); }, 5s)) << "the PIN card";

    // The operator types two digits, then looks away for longer than a move would wait: no
    // hello, no request, no move, and the digits stay.
    while (simulator->readLine (100ms).has_value())
    {}

    ASSERT_TRUE (XScreen::typeText ("12"));
    EXPECT_FALSE (simulator->waitForLineContaining ("\"RCType\": 0,", 7s).has_value()) << "no hello";
    ASSERT_TRUE (XScreen::typeText ("34"));
    ASSERT_TRUE (XScreen::pressKey ("Return"));
    const auto pin = simulator->waitForLineContaining ("\"RCType\": 15,", 5s);
    ASSERT_TRUE (pin.has_value());
    EXPECT_TRUE (pin->contains ("\"Pin\": \"1234\"")) << *pin;
    EXPECT_TRUE (eventually ([&] { return connectedShown(); }, 5s));

    // A Wi-Fi reconnect with a new lease: the host, which paired the old address, asks again.
    // The PIN goes again by itself; the card never shows.
    ASSERT_TRUE (ip ("addr del 10.211.0.1/24 dev " + remoteInterface));
    std::this_thread::sleep_for (1s);
    ASSERT_TRUE (ip ("addr add 10.211.0.5/24 dev " + remoteInterface));
    const auto change = Clock::now();

    expectReceived ("\"IP\": \"10.211.0.5\", \"Pin\": \"1234\"", "own address changed under a PIN", change, 10s);
    EXPECT_TRUE (throughout ([&] { return ! pinCardShown(); }, 3s)) << "no PIN card";
    expectConnectedAgain ("own address 10.211.0.1 -> 10.211.0.5 with a host that pairs by address", change, 10s);
    saveScreenshot ("stage-pin-sent-again");
    expectTheHostFollowsTheKeys();
}
