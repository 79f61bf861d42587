// A lossy stage Wi-Fi: the program here, the host simulator in the network namespace "host" at
// 10.211.0.2 (as the least helpful host, which says each thing once, carrying out the commands),
// and a share of the datagrams dropped each way between them (PacketLoss; 20 %, or
// QUENTARO_LOSS_PERCENT for the benchmark). Judged by the screen (the header's "No reply", the
// share of pings lost beside the latency, the Now Playing card's flag) and by what the simulator
// receives; each journey prints its figures as "[ lossy    ]" lines.

#include "support/JourneyFixture.h"
#include "support/PacketLoss.h"
#include "support/Soak.h"

namespace
{
const juce::String hostAddress { "10.211.0.2" };

int lossPercent()
{
    return juce::SystemStats::getEnvironmentVariable ("QUENTARO_LOSS_PERCENT", "20").getIntValue();
}

/** A command as the operator gives it: its key, and the record the host receives. */
struct Press
{
    const char* key;
    RCType type;
};

const Press playNextKey { "Right", RCType::PlayNext }, playPrevKey { "Left", RCType::PlayPrev },
    pauseKey { "period", RCType::Pause }, playKey { "comma", RCType::Play }, stopKey { "space", RCType::Stop };

class LossyNetwork : public Journeys
{
protected:
    LossyNetwork() { showFile.getFile().replaceWithText (manySongsShow (40, 900)); }

    void SetUp() override
    {
        ASSERT_EQ (juce::SystemStats::getEnvironmentVariable ("QUENTARO_PEER_NETNS", {}), "host")
            << "runs inside scripts/with-avahi.sh with QUENTARO_AVAHI_PEER_NETNS=1";
        Journeys::SetUp();
    }

    juce::StringArray simulatorCommand() override
    {
        return { "/usr/bin/env", "ip", "netns", "exec", "host", QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal",
            "--show", showFile.getFile().getFullPathName() };
    }

    /** Connects on a clean network, shows the page's cues, and gives the window the keys. */
    void connect()
    {
        connectByTyping (hostAddress);
        ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    }

    void setLoss (int percent) { ASSERT_TRUE (loss.set (percent)) << loss.lastOutput; }

    /** What the simulator's player does now, as it says when asked ("playing", "paused", "stopped"). */
    juce::String hostTransport()
    {
        if (! simulator->writeLine ("{\"cmd\": \"state\"}"))
            return {};

        const auto line = simulator->waitForLineContaining ("\"event\": \"state\"", 2s);
        return line.has_value() ? juce::JSON::parse (*line)["transport"].toString() : juce::String();
    }

    void dropSimulatorOutput()
    {
        while (simulator->readLine (0ms).has_value())
        {}
    }

    bool flagShown() { return redInCardTitle (showLayout.nowPlayingCard) > 20; }

    /** Thirty presses at the network's loss (forty-five in make bench): each command the host
        never received is flagged, and the flag stays while the host's state stands. */
    void everyCommandTheHostMissedIsFlagged();

    static void print (const juce::String& line) { std::cout << "[ lossy    ] " << line << std::endl; }

    juce::TemporaryFile showFile { ".json" };
    PacketLoss loss { "host" };
};

/** The host simulator as it runs by default: it says its state again every second. */
class LossyNetworkRepeatingHost : public LossyNetwork
{
protected:
    juce::StringArray simulatorCommand() override
    {
        auto command = LossyNetwork::simulatorCommand();
        command.removeString ("--minimal");
        return command;
    }
};

/** The host asks for a PIN ("4321") before it serves a remote. */
class LossyNetworkWithPin : public LossyNetwork
{
protected:
    juce::StringArray simulatorCommand() override
    {
        auto command = LossyNetwork::simulatorCommand();
        command.addArray ({ "--pin", "4321" });
        return command;
    }
};
} // namespace

TEST_F (LossyNetworkWithPin, PairingWithAPinEndsOnTheShowScreenWhateverIsLost)
{
    const auto percent = lossPercent();
    setLoss (percent);
    const auto start = Clock::now();
    typeAddress (hostAddress);

    // The operator types the PIN when the card asks, and again when the host never got it (it
    // asks again); an acceptance lost on the way is asked for again by the program itself.
    int typed = 0;
    auto accepted = false;

    while (! accepted && typed < 6)
    {
        ASSERT_TRUE (eventually ([&] { return pinCardShown(); }, 10s)) << "the PIN card, try " << typed;
        dropSimulatorOutput();
        ASSERT_TRUE (XScreen::pressKey ("ctrl+a"));
        ASSERT_TRUE (XScreen::typeText ("4321"));
        ASSERT_TRUE (XScreen::pressKey ("Return"));
        ++typed;
        accepted = simulator->waitForLineContaining ("\"pin-accepted\"", 2s).has_value();
    }

    ASSERT_TRUE (accepted) << "the host took the PIN";
    const auto tookPin = Clock::now();
    EXPECT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s)) << "the show screen";
    EXPECT_TRUE (throughout ([&] { return ! pinCardShown(); }, 1s)) << "and no PIN card over it";
    print (juce::String (percent) + " % lost each way, host with a PIN: typed " + juce::String (typed)
        + " time(s); the show screen "
        + juce::String (std::chrono::duration<double> (Clock::now() - tookPin).count(), 1)
        + " s after the host took it, " + juce::String (std::chrono::duration<double> (Clock::now() - start).count(), 1)
        + " s after the address was typed");
    saveScreenshot ("lossy-paired-with-pin");
}

TEST_F (LossyNetwork, ALossFreeNetworkFlagsNoneOfItsCommands)
{
    connect();

    // Each command changes what the host does, and its confirmation is in before the next. Three
    // rounds of the cycle give every kind of command and every change of the host's transport
    // three times; make bench gives a hundred commands.
    const Press cycle[] = { playNextKey, pauseKey, playKey, playNextKey, playPrevKey, stopKey, playKey };
    const auto commands = soakLength (21, 100);
    int flags = 0, missing = 0;

    for (int i = 0; i < commands; ++i)
    {
        const auto& press = cycle[i % std::size (cycle)];
        dropSimulatorOutput();
        ASSERT_TRUE (XScreen::pressKey (press.key));

        if (! simulatorReceived (press.type, 1s))
            ++missing;

        if (! throughout ([&] { return ! flagShown(); }, 1300ms))
        {
            ++flags;
            saveScreenshot ("lossy-unexpected-flag-" + juce::String (i));
        }
    }

    print ("0 % lost: " + juce::String (commands) + " commands, " + juce::String (flags) + " flagged");
    EXPECT_EQ (missing, 0) << "every command reached the host";
    EXPECT_EQ (flags, 0) << "no flag for a command that took effect";
}

void LossyNetwork::everyCommandTheHostMissedIsFlagged()
{
    connect();
    const auto percent = lossPercent();
    setLoss (percent);

    // Thirty presses lose some six commands at 20 % (none lost: one run in a thousand); make
    // bench gives forty-five.
    int judged = 0, lost = 0, lostFlagged = 0, receivedFlagged = 0, flagKept = 0;
    const Press cycle[] = { playNextKey, pauseKey, playKey };

    for (int i = 0, presses = soakLength (30, 45); i < presses; ++i)
    {
        const auto& press = cycle[i % std::size (cycle)];

        // Judged only where the command would change what the host does: a Pause that a host
        // already paused missed changes nothing, and looks confirmed.
        const auto transport = hostTransport();
        const auto changes = press.type == RCType::PlayNext || (press.type == RCType::Pause && transport == "playing")
            || (press.type == RCType::Play && transport != "playing");

        dropSimulatorOutput();
        const auto pressed = Clock::now();
        ASSERT_TRUE (XScreen::pressKey (press.key));
        const auto received = simulatorReceived (press.type, 800ms);

        // The press takes an earlier flag away (the title is seen without it); a flag of its
        // own comes a second on, if at all. A window whose only change is the flag has been
        // seen to draw it most of a second late, so it is looked for until three seconds on
        // (it stays until the host's state changes or the next press).
        auto clearSeen = false;
        eventually (
            [&]
            {
                clearSeen = clearSeen || ! flagShown();
                return Clock::now() >= pressed + 950ms;
            },
            2s);
        const auto flagged = clearSeen
            && eventually ([&] { return flagShown(); },
                std::chrono::duration_cast<std::chrono::milliseconds> (pressed + 3000ms - Clock::now()));

        if (! changes)
            continue;

        ++judged;

        if (received)
        {
            receivedFlagged += flagged ? 1 : 0;
            continue;
        }

        ++lost;
        lostFlagged += flagged ? 1 : 0;
        EXPECT_TRUE (flagged) << "command " << i << " (RCType " << (int) press.type << ") never reached the host"
                              << (clearSeen ? "" : "; an earlier flag stayed");

        // The host's cue state does not change: a Play Next's flag stays, through a host's
        // repeats of its unchanged state and the answers to the remote's questions for it, until
        // the next press. (Pause and Play flags go with the transport's moving, as it is heard.)
        if (flagged && press.type == RCType::PlayNext)
        {
            const auto stays = ! eventually ([&] { return ! flagShown(); }, 2500ms);
            flagKept += stays ? 1 : 0;
            EXPECT_TRUE (stays) << "command " << i << ": the flag went while the host's state stood";
        }

        if (! flagged)
            saveScreenshot ("lossy-missed-" + juce::String (i) + "-" + transport);

        if (lost == 1)
            saveScreenshot ("lossy-command-flagged");
    }

    print (juce::String (percent) + " % lost each way: " + juce::String (lostFlagged) + " of " + juce::String (lost)
        + " commands the host missed flagged; " + juce::String (receivedFlagged) + " of " + juce::String (judged - lost)
        + " it received flagged (their answer lost); " + juce::String (flagKept)
        + " Play Next flags kept 2.5 s while the host's state stood");
}

TEST_F (LossyNetwork, EveryCommandTheHostMissedIsFlagged)
{
    everyCommandTheHostMissedIsFlagged();
}

TEST_F (LossyNetworkRepeatingHost, EveryCommandTheHostMissedIsFlaggedThroughItsRepeats)
{
    everyCommandTheHostMissedIsFlagged();
}

TEST_F (LossyNetworkRepeatingHost, ASilentHostIsAskedAtMostTwiceASecond)
{
    connect();
    const auto percent = lossPercent();
    setLoss (percent);

    // The host hears everything but answers nothing for half a minute: ten seconds into its
    // silence, what reaches its socket is counted for ten more.
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 30}"));
    const auto silent = Clock::now();
    EXPECT_TRUE (eventually ([&] { return noReplyShown(); }, 3500ms));

    while (Clock::now() < silent + 10s)
        simulator->readLine (100ms);

    int datagrams = 0;
    const auto end = Clock::now() + 10s;

    for (auto left = 10000ms; left > 0ms;
         left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()))
        if (const auto line = simulator->readLine (left); line.has_value() && line->contains ("\"RCType\": "))
            ++datagrams;

    print (juce::String (percent) + " % lost each way, host silent: " + juce::String (datagrams)
        + " datagrams reached it in seconds 10 to 20 of its silence");
    EXPECT_LE (datagrams, 20);
    EXPECT_GE (datagrams, 5) << "the host is still asked for";

    // Answering again, it is found within a couple of seconds of the end of its silence.
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 0}"));
    const auto answering = Clock::now();
    EXPECT_TRUE (eventually ([&] { return ! noReplyShown(); }, 10s));
    print ("answering again: found after "
        + juce::String (std::chrono::duration<double> (Clock::now() - answering).count(), 1) + " s");
}

TEST_F (LossyNetwork, AStoppedHostIsNotTakenForGoneAndTheLossShows)
{
    connect();
    const auto percent = lossPercent();
    setLoss (percent);

    // The host plays nothing: only its pongs come. Twenty seconds hold two hundred screenshots,
    // where the 5 to 11 % of a program that takes lost pongs for a gone host show as ten or
    // more; make bench looks for a minute.
    int samples = 0, silent = 0;
    const auto soak = soakLength (20s, 60s);
    const auto end = Clock::now() + soak;

    while (Clock::now() < end)
    {
        ++samples;
        silent += noReplyShown() ? 1 : 0;
        std::this_thread::sleep_for (100ms);
    }

    const auto share = 100.0 * silent / samples;
    print (juce::String (percent) + " % lost each way, host stopped: \"No reply\" in " + juce::String (share, 2)
        + " % of " + juce::String (samples) + " screenshots over " + juce::String ((int) soak.count()) + " s");
    EXPECT_LT (share, 1.0);

    if (percent >= 10)
    {
        EXPECT_TRUE (eventually ([&] { return lossShown(); }, 5s)) << "the pings lost beside the latency";
        saveScreenshot ("lossy-pings-lost");

        // A clean network again: the share goes once the last pings lost are out of its window.
        setLoss (0);
        const auto clean = Clock::now();
        EXPECT_TRUE (eventually ([&] { return ! lossShown(); }, 30s));
        print ("clean again: the share of pings lost gone after "
            + juce::String (std::chrono::duration<double> (Clock::now() - clean).count(), 1) + " s");
    }

    // A host that stops answering is still missed within three seconds.
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 10}"));
    const auto quiet = Clock::now();
    EXPECT_TRUE (eventually ([&] { return noReplyShown(); }, 3500ms));
    print ("a host that stops answering: \"No reply\" after "
        + juce::String (std::chrono::duration<double> (Clock::now() - quiet).count(), 1) + " s");
}
