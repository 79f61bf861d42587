// A show laptop that runs by itself: started connected (--connect), started again by the launcher
// after a kill, resuming a connection that did not end, and starting with the desktop. The built
// program under the test display against the simulator that says each thing once; judged by the
// screen, by what the simulator receives and by the files the desktop reads.

#include "app/Autostart.h"
#include "app/ControlsOverlay.h"
#include "app/ResumeNotice.h"

#include "support/DesktopEntry.h"
#include "support/JourneyFixture.h"

namespace
{
const auto controlsLayout = ControlsOverlay::computeLayout (1200, 800);
const juce::Rectangle<int> controlsButton { 1090, 766, 100, 28 }; // the bottom strip's right end
const auto noticeArea = ResumeNotice::boundsIn (1200, 800);
const auto noticeLayout = ResumeNotice::computeLayout (noticeArea.getWidth(), noticeArea.getHeight());

class UnattendedJourneys : public Journeys
{
protected:
    void SetUp() override
    {
        unsetenv ("XDG_CONFIG_HOME"); // the entry goes under the fixture's home
        Journeys::SetUp();
    }

    bool startsOnConnectScreen() override { return ! startsConnected; }

    /** What the simulator said until now is read and dropped: what follows is new. */
    void forgetWhatTheSimulatorSaid()
    {
        for (int line = 0; line < 1000 && simulator->readLine (300ms).has_value(); ++line)
        {}
    }

    /** The program ends as by a crash or a power cut: nothing of it runs on. */
    void killProgram() { endProgramAndItsProcesses (*program); }

    /** The resume notice's amber line is on the screen. */
    bool noticeShown()
    {
        return nothingOver (noticeArea)
            && countPixels (shot (noticeLayout.text + noticeArea.getPosition()), amberish) > 40;
    }

    bool startsConnected = false;
};

class PinHostJourneys : public UnattendedJourneys
{
protected:
    juce::StringArray simulatorCommand() override
    {
        return { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal", "--pin", "1234" };
    }
};

class LaunchedJourneys : public UnattendedJourneys
{
protected:
    juce::StringArray programCommand() override { return { QUENTARO_BUILD_LAUNCHER, "--connect", "127.0.0.1" }; }
    bool startsOnConnectScreen() override { return false; }

    /** The program the launcher runs now (not the web engine it starts). */
    pid_t windowOwner() override
    {
        for (auto pid : XScreen::processTree (program->getPid()))
            if (pid != program->getPid() && ! commandLine (pid).contains ("--juce-gtkwebkitfork-child"))
                return pid;

        return -1;
    }

    void TearDown() override
    {
        // Asked to stop, the launcher stops the program and does not start it again.
        if (program != nullptr && program->isRunning())
        {
            const auto processes = XScreen::processTree (program->getPid());
            EXPECT_EQ (program->terminate (SIGTERM), 128 + SIGTERM);
            EXPECT_TRUE (XScreen::waitUntilEnded (processes, 5s)) << "the program went with the launcher";
        }

        UnattendedJourneys::TearDown();
    }
};
} // namespace

TEST_F (LaunchedJourneys, AKilledProgramIsBackAndConnectedWithinFiveSeconds)
{
    // Started with --connect: the show screen with no click (the fixture waited for it).
    saveScreenshot ("started-connected");
    const auto first = windowOwner();
    forgetWhatTheSimulatorSaid();

    const auto killed = Clock::now();
    ASSERT_EQ (::kill (first, SIGKILL), 0);

    EXPECT_TRUE (simulatorReceived (RCType::ConnectRequest, 5s)) << "the new program asked the host";
    ASSERT_TRUE (eventually ([&] { return windowOwner() > 0 && windowOwner() != first; }, 5s));
    ASSERT_TRUE (findWindow (5s));
    EXPECT_TRUE (eventually (
        [&]
        {
            origin = screen.rootBounds (window).getPosition();
            return pageInPlace() && pageDrawn() && cardNamesACue (showLayout.nextCueCard);
        },
        std::chrono::duration_cast<std::chrono::milliseconds> (killed + 5s - Clock::now())))
        << "the show on the screen within 5 s of the kill";
    saveScreenshot ("restarted-connected");
}

TEST_F (UnattendedJourneys, OnlyAConnectionThatDidNotEndIsResumedAtTheNextStart)
{
    struct Ending
    {
        const char* how;
        std::function<void()> end;
        bool resumed;
    };

    const Ending endings[] = {
        { "the operator's Disconnect",
            [&]
            {
                ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
                ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
                killProgram();
            },
            false },
        { "the host's goodbye",
            [&]
            {
                ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"disconnect\"}"));
                ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
                killProgram();
            },
            false },
        { "a normal quit", [&] { ASSERT_EQ (closeWindow(), 0); }, false },
        { "a kill", [&] { killProgram(); }, true },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.how);

        if (! connectScreenShown())
        {
            startsConnected = false;
            killProgram();
            startProgram();
        }

        connectByTyping();
        ending.end();
        forgetWhatTheSimulatorSaid();

        startsConnected = ending.resumed;
        startProgram();

        if (ending.resumed)
        {
            EXPECT_TRUE (simulatorReceived (RCType::ConnectRequest, 5s));
            EXPECT_TRUE (eventually ([&] { return cardNamesACue (showLayout.nextCueCard); }, 2s))
                << "the host's show, resumed without a click";
        }
        else
        {
            EXPECT_FALSE (simulatorReceived (RCType::ConnectRequest, 3s)) << "nothing sent";
            EXPECT_TRUE (connectScreenShown());
        }
    }
}

TEST_F (UnattendedJourneys, TheResumeNoticeCancelEndsTheResumedConnectionForGood)
{
    connectByTyping();
    killProgram();

    // The host does not answer for now: the program stays on the connect screen, resuming.
    ASSERT_EQ (::kill (simulator->getPid(), SIGSTOP), 0);
    startProgram();
    EXPECT_TRUE (eventually ([&] { return noticeShown(); }, 3s)) << "the notice says what is resumed";
    saveScreenshot ("resume-notice");

    ASSERT_TRUE (clickAt (noticeArea.getPosition() + noticeLayout.cancel.getCentre()));
    EXPECT_TRUE (eventually ([&] { return ! noticeShown() && connectScreenShown(); }, 3s));

    // What was sent while the host was stopped arrives now; nothing more after it.
    ASSERT_EQ (::kill (simulator->getPid(), SIGCONT), 0);
    forgetWhatTheSimulatorSaid();
    EXPECT_FALSE (simulatorReceived (RCType::ConnectRequest, 2s)) << "the connection ended with Cancel";

    // And the next start does not resume it either.
    killProgram();
    startProgram();
    EXPECT_FALSE (simulatorReceived (RCType::ConnectRequest, 3s));
    EXPECT_FALSE (noticeShown());
}

TEST_F (UnattendedJourneys, StartWithTheDesktopWritesAndRemovesTheAutostartEntry)
{
    const auto entry = home.getFile().getChildFile (".config/autostart").getChildFile (Autostart::entryName);
    ASSERT_FALSE (entry.exists());

    ASSERT_TRUE (clickAt (controlsButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return nothingOver (controlsLayout.card); }, 3s));
    const auto toggle = controlsLayout.startWithDesktop;
    ASSERT_TRUE (clickAt (toggle.withWidth (toggle.getHeight()).getCentre()));
    ASSERT_TRUE (eventually ([&] { return entry.existsAsFile(); }, 3s)) << entry.getFullPathName();
    saveScreenshot ("start-with-the-desktop");

    // Valid as a desktop reads it, and starting this program full screen.
    EXPECT_EQ (desktopEntryProblems (entry), "");
    EXPECT_TRUE (entry.loadFileAsString().contains (
        "\nExec=" + Autostart::execArgument (QUENTARO_PROGRAM_PATH) + " --full-screen\n"))
        << entry.loadFileAsString();

    ASSERT_TRUE (clickAt (toggle.withWidth (toggle.getHeight()).getCentre()));
    EXPECT_TRUE (eventually ([&] { return ! entry.exists(); }, 3s)) << "removed again";
}

TEST_F (PinHostJourneys, AConnectionResumedAfterAKillNeedsNobodyForThePin)
{
    typeAddress();
    ASSERT_TRUE (eventually ([&] { return pinCardShown(); }, 5s));
    ASSERT_TRUE (XScreen::typeText ("1234"));
    ASSERT_TRUE (XScreen::pressKey ("Return"));
    expectShowScreen();

    // The stage's power goes: the program ends, and the host starts again having forgotten
    // every remote it paired with.
    killProgram();
    simulator->terminate (SIGKILL);
    simulator = std::make_unique<Subprocess> (simulatorCommand());
    ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

    startsConnected = true;
    startProgram(); // the show screen, with no click and no key

    EXPECT_TRUE (simulator->waitForLineContaining ("\"Pin\": \"1234\"", 5s).has_value()) << "the PIN the host took";
    EXPECT_TRUE (eventually ([&] { return cardNamesACue (showLayout.nextCueCard); }, 5s));
    EXPECT_FALSE (pinCardShown());
    saveScreenshot ("resumed-with-the-pin");
}

TEST_F (PinHostJourneys, AResumedPinLostOnTheWayIsSentAgainWhenTheHostAsksAgain)
{
    typeAddress();
    ASSERT_TRUE (eventually ([&] { return pinCardShown(); }, 5s));
    ASSERT_TRUE (XScreen::typeText ("1234"));
    ASSERT_TRUE (XScreen::pressKey ("Return"));
    expectShowScreen();

    // The program and the host start again; the first PIN the program sends by itself is lost
    // on the way. The host's next request for it (its answer to the next connection request)
    // has the PIN go again: the show screen, with nobody at the keyboard and no card.
    killProgram();
    simulator->terminate (SIGKILL);
    simulator = std::make_unique<Subprocess> (simulatorCommand());
    ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"lose-next-pin\"}"));

    startsConnected = true;
    startProgram();

    EXPECT_TRUE (simulator->waitForLineContaining ("\"pin-lost\"", 5s).has_value()) << "the first PIN lost";
    EXPECT_TRUE (simulator->waitForLineContaining ("\"pin-accepted\"", 5s).has_value()) << "the PIN sent again";
    EXPECT_TRUE (eventually ([&] { return cardNamesACue (showLayout.nextCueCard); }, 5s));
    EXPECT_FALSE (pinCardShown());
    saveScreenshot ("resumed-pin-lost-and-sent-again");
}
