// The operator's journeys through the real program, judged from outside: the built program runs
// under the test display against the host simulator, is driven by real X input, and is judged by
// what the X server shows (its window tree and screen pixels) and what the simulator receives.
// The page is a native window of its own, so the program's own component state says nothing
// about what the operator sees. A screenshot of each journey's end goes to the build folder.

#include "support/JourneyFixture.h"

TEST_F (Journeys, ConnectByTypingThenDisconnectAndConnectAgainFromARecentAddress)
{
    connectByTyping();
    saveScreenshot ("typed-address");

    ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
    EXPECT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s)) << "the connect screen, with no page over it";
    EXPECT_TRUE (throughout ([&] { return nothingOver (connectPanelArea); }, 1s));
    saveScreenshot ("disconnected");

    const auto row = connectLayoutWithRecent.buttonRow;
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + juce::Point<int> (row.getX() + 40, row.getCentreY())));
    ASSERT_TRUE (simulatorReceived (RCType::ConnectRequest));
    expectShowScreen();
    saveScreenshot ("recent-address");
}

TEST_F (Journeys, TheConnectScreenLeftAloneLetsTheProgramSleep)
{
    // Counted as the kernel counts them: each time one of the program's threads went to sleep
    // of its own accord, which each wake-up ends in. A window with nothing to draw used to wake
    // the program some 300 times a second: its frame timer at the display's rate (100 Hz on this
    // display) and the web view's thread polling its engine every 10 ms. Left alone now, only
    // the caret's blink and the framework's 10 Hz timer housekeeping remain.
    const auto sleeps = [pid = program->getPid()]
    {
        long total = 0;

        for (const auto& task :
            juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());

            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    total += std::stol (line.substr (24));
        }

        return total;
    };

    long lastSecond = -1;
    const auto quietSecond = [&]
    {
        const auto before = sleeps();
        std::this_thread::sleep_for (1s);
        lastSecond = sleeps() - before;
        return lastSecond < 150;
    };

    EXPECT_TRUE (eventually (quietSecond, 15s)) << lastSecond << " wake-ups in the last second";
}

TEST_F (Journeys, TheEmptyHostListSaysThatThereIsNoNetwork)
{
    // The journeys' network has loopback only: of the three reasons the list can give, the
    // screen shows the network's. Each is rendered here by the program's own panel, and the
    // screen is compared with each.
    const auto listArea = connectLayout.list + connectPanelArea.getPosition();
    const auto onScreen = shot (listArea);

    MainComponent reference;
    reference.setSize (1200, 800);
    const auto difference = [&] (const juce::String& text)
    {
        reference.connectPanel.emptyLabel.setText (text, juce::dontSendNotification);
        const auto rendered = reference.createComponentSnapshot (listArea, true, 1.0f);
        double sum = 0.0;

        for (int y = 0; y < onScreen.getHeight(); ++y)
            for (int x = 0; x < onScreen.getWidth(); ++x)
                sum += std::abs (brightness (onScreen.getPixelAt (x, y)) - brightness (rendered.getPixelAt (x, y)));

        return sum / (onScreen.getWidth() * onScreen.getHeight());
    };

    const auto noNetwork = difference (RemoteConnectPanel::emptyHostsText (false, false));
    const auto noDaemon = difference (RemoteConnectPanel::emptyHostsText (true, false));
    const auto plain = difference (RemoteConnectPanel::emptyHostsText (true, true));

    // Mean brightness differences per pixel of the area (the text covers little of it): the
    // same text differs by next to nothing, another one by hundreds of times more.
    EXPECT_LT (noNetwork, 0.05) << "the screen shows the no-network text";
    EXPECT_GT (noDaemon, 0.2);
    EXPECT_GT (plain, 0.2);
}

TEST_F (Journeys, ANextCueTheHostDoesNotTakeAndAHostThatFallsSilent)
{
    connectByTyping();
    ASSERT_TRUE (eventually ([&] { return pageDrawn(); }, 5s));
    ASSERT_TRUE (clickAt (showLayout.header.getCentre())); // the keys go to the program's window

    // The "Next Cue" card's title line, where the warning shows in red.
    const auto cardTitle = showLayout.nextCueCard.withHeight (30);
    const auto redInTitle = [&]
    { return countPixels (shot (cardTitle), [] (juce::Colour c) { return near (c, juce::Colour (0xffef4444), 40); }); };

    // A host that takes the choice: no warning.
    ASSERT_TRUE (XScreen::pressKey ("Down"));
    EXPECT_TRUE (simulatorReceived (RCType::SetNextCue));
    EXPECT_TRUE (throughout ([&] { return redInTitle() < 10; }, 2s)) << "a choice the host took";

    // Where the page's next-cue row is: the middle of its colour's pixels.
    const auto nextRowY = [&] { return rowYOf (juce::Colour (nextRowGrey)); };
    ASSERT_TRUE (eventually ([&] { return nextRowY() > 0; }, 2s));
    const auto takenRow = nextRowY();

    // A host that does not: the choice shows at once, and within a second and a bit the page
    // and the card are back at the host's next cue and the title says so, in red, for 3 s.
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"ignore-next-cue\"}"));
    ASSERT_TRUE (XScreen::pressKey ("Down"));
    EXPECT_TRUE (simulatorReceived (RCType::SetNextCue));
    EXPECT_TRUE (eventually ([&] { return nextRowY() > takenRow + 20; }, 1s)) << "the choice shows at once";
    EXPECT_TRUE (eventually ([&] { return redInTitle() > 20; }, 2500ms)) << "the warning shows";
    EXPECT_TRUE (eventually ([&] { return std::abs (nextRowY() - takenRow) < 4; }, 1s)) << "the page shows the host's";
    saveScreenshot ("next-cue-not-taken");
    EXPECT_TRUE (eventually ([&] { return redInTitle() < 10; }, 5s)) << "and goes again";

    // The host falls silent: within three seconds, the latency's place says so in amber
    // and the cards and the page are dimmed; the host's return brings them back.
    const auto brightIn = [&] (juce::Rectangle<int> area)
    { return countPixels (shot (area), [] (juce::Colour c) { return brightness (c) > 150.0f; }); };

    ASSERT_GT (brightIn (showLayout.showCard), 20) << "the Show card's light text";
    ASSERT_GT (brightIn (showLayout.webView), 150) << "the page's light text";
    EXPECT_FALSE (noReplyShown());

    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 6}"));
    EXPECT_TRUE (eventually ([&] { return noReplyShown(); }, 3500ms)) << "No reply for N s";
    EXPECT_TRUE (
        eventually ([&] { return brightIn (showLayout.showCard) == 0 && brightIn (showLayout.webView) == 0; }, 2s))
        << "cards and page dimmed";
    saveScreenshot ("silent-host");

    EXPECT_TRUE (eventually ([&] { return ! noReplyShown() && brightIn (showLayout.showCard) > 20; }, 8s))
        << "the host is heard again";
    EXPECT_TRUE (eventually ([&] { return brightIn (showLayout.webView) > 150; }, 2s));
}

TEST_F (Journeys, AStrangerOnTheNetworkCannotTouchTheScreen)
{
    connectByTyping();
    ASSERT_TRUE (eventually ([&] { return pageDrawn(); }, 5s));
    // The header but its latency, which the pings change every second whoever else talks.
    const auto header = showLayout.header.withRight (showLayout.latency.getX());
    const auto cards = showLayout.showCard.getUnion (showLayout.nextCueCard);
    const auto before = settledShot ({ 0, 0, 1200, 760 }); // the host's cue state and the page drawn

    // Another address of the same network sends what would blank or take over the screen.
    StrangerSocket stranger ("127.0.0.77");
    ASSERT_TRUE (stranger.isBound());
    for (auto& record : StrangerSocket::takeoverRecords())
        ASSERT_TRUE (stranger.send (record));

    EXPECT_TRUE (throughout ([&] { return pageInPlace() && ! pinCardShown(); }, 1500ms));
    const auto after = shot ({ 0, 0, 1200, 760 });
    saveScreenshot ("stranger-ignored");

    for (auto area : { header, cards, showLayout.webView })
        EXPECT_TRUE (sameImage (after.getClippedImage (area), before.getClippedImage (area))) << area.toString();

    // The host is still heard and still hears: a key plays the next cue, the cards follow.
    ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    ASSERT_TRUE (XScreen::pressKey ("Right"));
    EXPECT_TRUE (simulatorReceived (RCType::PlayNext));
    EXPECT_TRUE (eventually ([&] { return ! sameImage (shot (cards), before.getClippedImage (cards)); }, 3s))
        << "the Now Playing card moves with the host's cue state";
}

TEST_F (Journeys, DemoAndExitDemo)
{
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.demo.getCentre()));
    expectShowScreen();
    EXPECT_TRUE (eventually ([&] { return pageShowsCueCells(); }, 5s)) << "the demo's rows with its cues";

    ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre())); // "Exit Demo"
    EXPECT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
    EXPECT_TRUE (throughout ([&] { return nothingOver (connectPanelArea); }, 1s));
    saveScreenshot ("exit-demo");
}

TEST_F (Journeys, TheHostsGoodbyeWithTheMidiTabOpenThenConnectAgain)
{
    connectByTyping();

    // The page's window shrinks while the hot-cue panel slides in.
    ASSERT_TRUE (clickAt (showLayout.midiTab.getCentre()));
    ASSERT_TRUE (eventually (
        [&]
        {
            for (auto& placed : programWindows())
                if (placed.bounds.getPosition() == at (showLayout.webView.getPosition())
                    && placed.bounds.getHeight() < showLayout.webView.getHeight())
                    return true;

            return false;
        },
        5s));

    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"disconnect\"}"));

    // The panel's animation goes on after the screens have switched: it must not bring the
    // page back over the connect screen.
    EXPECT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
    EXPECT_TRUE (throughout ([&] { return nothingOver (connectPanelArea); }, 1500ms));
    saveScreenshot ("host-goodbye");

    connectByTyping();
    saveScreenshot ("after-goodbye");
}

TEST_F (Journeys, APinAskedForOnTheShowScreen)
{
    connectByTyping();

    ASSERT_TRUE (simulator->writeLine ("{\"RCType\": 107, \"props\": {}}")); // PinRequired
    EXPECT_TRUE (eventually ([&] { return pinCardShown(); }, 5s)) << "the PIN card in front, with its field";
    EXPECT_TRUE (throughout ([&] { return nothingOver (pinLayout.card); }, 1s));
    saveScreenshot ("pin-card");

    ASSERT_TRUE (XScreen::typeText ("1234"));
    ASSERT_TRUE (XScreen::pressKey ("Return"));
    EXPECT_TRUE (simulator->waitForLineContaining ("\"Pin\": \"1234\"", 5s).has_value());
    expectShowScreen();
    saveScreenshot ("pin-accepted");
}

TEST_F (Journeys, TheWebEngineKilledOnTheShowScreen)
{
    connectByTyping();
    const auto engine = enginePid();
    ASSERT_GT (engine, 0);

    // A cue change right after the engine died: the program writes to the dead engine.
    ASSERT_EQ (kill (engine, SIGKILL), 0);
    const auto killed = Clock::now();
    ASSERT_TRUE (clickAt (showLayout.header.getCentre())); // the keys go to the program's window
    ASSERT_TRUE (XScreen::pressKey ("Right"));
    EXPECT_TRUE (simulatorReceived (RCType::PlayNext)) << "the keys still reach the host";

    EXPECT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn() && pageShowsCueCells(); },
        std::chrono::duration_cast<std::chrono::milliseconds> (5s - (Clock::now() - killed))))
        << "a new page with the table and the current and next cues, within 5 s";
    EXPECT_TRUE (program->isRunning());
    EXPECT_NE (enginePid(), engine);
    saveScreenshot ("engine-restarted");

    // The native screen goes on meanwhile: the disconnect button still works.
    ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
    EXPECT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
}

/** The program with a name server of its own that takes every question and never answers. */
class JourneysWithASilentNameServer : public Journeys
{
protected:
    void SetUp() override
    {
        if (! juce::File ("/etc/resolv.conf").existsAsFile())
            GTEST_SKIP() << "no resolver configuration to stand in for";

        ASSERT_TRUE (nameServer.bindToPort (53, "127.0.0.1"));
        ASSERT_TRUE (resolverFile.getFile().replaceWithText ("nameserver 127.0.0.1\noptions timeout:3 attempts:3\n"));
        Journeys::SetUp();
    }

    // A mount namespace of the program's own, where the resolver asks the silent server.
    juce::StringArray programCommand() override
    {
        return { "/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
            "mount --bind \"$0\" /etc/resolv.conf && exec \"$1\"", resolverFile.getFile().getFullPathName(),
            QUENTARO_PROGRAM_PATH };
    }

    juce::DatagramSocket nameServer;
    juce::TemporaryFile resolverFile;
};

TEST_F (JourneysWithASilentNameServer, AMistypedAddressNeverFreezesTheWindow)
{
    // Digits and dots, but no address: with its last dot the resolver takes it for a name (the
    // C library answers a dotted text without one at once) and asks the server, which never
    // answers. It is not remembered as a recent address.
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.editor.getCentre()));
    ASSERT_TRUE (XScreen::typeText ("192.168.1.256."));
    ASSERT_TRUE (XScreen::pressKey ("Return"));
    EXPECT_EQ (nameServer.waitUntilReady (true, 5000), 1) << "the name is looked up";

    // Meanwhile the window answers at once: the demo comes up.
    const auto clicked = Clock::now();
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.demo.getCentre()));
    EXPECT_TRUE (eventually ([&] { return pageInPlace(); }, 3s)) << "the window answered the click";
    EXPECT_LT (Clock::now() - clicked, 3s);
    saveScreenshot ("silent-name-server");
}

/** Closing the window, with the engine running (false) or just killed (true). */
class ClosingJourney : public Journeys,
                       public testing::WithParamInterface<bool>
{};

TEST_P (ClosingJourney, EndsTheProgramAndEveryProcessOfIt)
{
    connectByTyping();
    const auto processes = XScreen::processTree (program->getPid());
    ASSERT_GE (processes.size(), 2u) << "the program and its web engine";

    if (GetParam())
    {
        const auto engine = enginePid();
        ASSERT_GT (engine, 0);
        ASSERT_EQ (kill (engine, SIGKILL), 0);
    }

    const auto asked = Clock::now();
    EXPECT_EQ (closeWindow(), 0);
    EXPECT_LT (Clock::now() - asked, 4s) << "the program ends promptly";
    EXPECT_TRUE (XScreen::waitUntilEnded (processes, 5s)) << "no process of the program's is left";
}

INSTANTIATE_TEST_SUITE_P (EngineState, ClosingJourney, testing::Values (false, true),
    [] (const testing::TestParamInfo<bool>& param) { return param.param ? "EngineKilled" : "EngineRunning"; });
