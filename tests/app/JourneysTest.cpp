// The operator's journeys through the real program, judged from outside: the built program runs
// under the test display against the host simulator, is driven by real X input, and is judged by
// what the X server shows (its window tree and screen pixels) and what the simulator receives.
// The page is a native window of its own, so the program's own component state says nothing
// about what the operator sees. A screenshot of each journey's end goes to the build folder.

#include "app/MainComponent.h"
#include "discovery/RemoteConnectPanel.h"
#include "discovery/RemotePinOverlay.h"
#include "protocol/MessageRecord.h"
#include "show/Show.h"

#include "support/StrangerSocket.h"
#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const juce::Rectangle<int> connectPanelArea { 190, 140, 820, 520 }; // centred in 1200 x 800
const auto connectLayout = RemoteConnectPanel::computeLayout (820, 520, false);
const auto connectLayoutWithRecent = RemoteConnectPanel::computeLayout (820, 520, true);
const auto showLayout = ShowLayout::computeLayout (1200, 760, 0, 0); // above the 40 px status strip
const auto pinLayout = RemotePinOverlay::computeLayout (1200, 800);

/** Polls outside state (another process, the X server) until it holds or the deadline passes. */
bool eventually (const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;

    while (! condition())
    {
        if (Clock::now() >= end)
            return condition();

        std::this_thread::sleep_for (25ms);
    }

    return true;
}

/** Whether a condition keeps holding through a whole period (for what must NOT come back). */
bool throughout (const std::function<bool()>& condition, std::chrono::milliseconds period)
{
    const auto end = Clock::now() + period;

    while (Clock::now() < end)
    {
        if (! condition())
            return false;

        std::this_thread::sleep_for (20ms);
    }

    return condition();
}

float brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::String commandLine (pid_t pid)
{
    // Files under /proc report no size, so they are read to their end rather than by size.
    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String (text);
}

class Journeys : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen()) << "the test command provides a display";

        // A home of its own: no recent hosts from earlier runs.
        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

        simulator = std::make_unique<Subprocess> (juce::StringArray { QUENTARO_HOST_SIM_PATH, "--no-announce" });
        ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

        program = std::make_unique<Subprocess> (programCommand());
        ASSERT_TRUE (eventually (
            [&]
            {
                auto windows = screen.topLevels (program->getPid(), "QUENTARO Remote");
                window = windows.empty() ? 0 : windows.front();
                return window != 0 && screen.rootBounds (window).getWidth() == 1200
                    && screen.rootBounds (window).getHeight() == 800;
            },
            20s));

        // Where the window is may still change once after its size (it is centred).
        const auto shown = eventually (
            [&]
            {
                origin = screen.rootBounds (window).getPosition();
                return connectScreenShown();
            },
            10s);

        if (! shown)
        {
            saveScreenshot ("start-"
                + juce::String (testing::UnitTest::GetInstance()->current_test_info()->name())
                      .replaceCharacter ('/', '-'));

            for (auto& placed : programWindows())
                ADD_FAILURE() << "window " << placed.id << " at " << placed.bounds.toString() << " (program at "
                              << origin.toString() << ")";
        }

        ASSERT_TRUE (shown) << "the connect screen is drawn";
    }

    void TearDown() override
    {
        if (program != nullptr && program->isRunning())
        {
            // The next test starts on a clean screen: every process of this one (the web
            // engine's too, with any window it has) is gone first.
            const auto processes = XScreen::processTree (program->getPid());
            program->terminate (SIGKILL);
            eventually (
                [&] {
                    return std::none_of (processes.begin(), processes.end(),
                        [] (pid_t pid) { return XScreen::processRuns (pid); });
                },
                5s);
        }

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);
    }

    /** How the program is started (the pid stays the program's: each step execs the next). */
    virtual juce::StringArray programCommand() { return { QUENTARO_PROGRAM_PATH }; }

    //==============================================================================
    juce::Point<int> at (juce::Point<int> inWindow) const { return origin + inWindow; }
    juce::Rectangle<int> at (juce::Rectangle<int> inWindow) const { return inWindow + origin; }

    bool clickAt (juce::Point<int> inWindow) { return XScreen::click (at (inWindow)); }

    std::vector<XScreen::Placed> programWindows()
    {
        return screen.viewableWindowsOf (window, XScreen::processTree (program->getPid()));
    }

    /** No window of the program's process tree (the page's among them) covers the area. */
    bool nothingOver (juce::Rectangle<int> inWindow)
    {
        for (auto& placed : programWindows())
            if (placed.bounds.intersects (at (inWindow)))
                return false;

        return true;
    }

    /** The page's window is mapped at its place on the show screen (Show tab). */
    bool pageInPlace()
    {
        for (auto& placed : programWindows())
            if (placed.bounds == at (showLayout.webView))
                return true;

        return false;
    }

    juce::Image shot (juce::Rectangle<int> inWindow) { return screen.capture (at (inWindow)); }

    /** The area once it has stopped changing: the same twice in a row, further apart than the
        host's once-a-second repeat of its cue state (the first one, sent before the show screen
        was up, changed nothing). */
    juce::Image settledShot (juce::Rectangle<int> inWindow)
    {
        auto last = shot (inWindow);

        for (int round = 0; round < 8; ++round)
        {
            std::this_thread::sleep_for (1200ms);
            auto next = shot (inWindow);

            if (sameImage (next, last))
                break;

            last = next;
        }

        return last;
    }

    /** The page drew its dark table with its texts: not the white the web view paints beneath
        it, not the bare show screen. */
    bool pageDrawn()
    {
        auto image = shot (showLayout.webView);
        const auto total = image.getWidth() * image.getHeight();
        const auto dark = countPixels (image, [] (juce::Colour c) { return brightness (c) < 64.0f; });
        const auto bright = countPixels (image, [] (juce::Colour c) { return brightness (c) > 150.0f; });
        return dark > total / 2 && bright > 150;
    }

    /** The page shows a current-cue cell (its green) and a next-cue cell. */
    bool pageShowsCueCells()
    {
        auto image = shot (showLayout.webView);
        return countPixels (image, [] (juce::Colour c) { return near (c, juce::Colour (0xff26a01b), 12); }) > 300
            && countPixels (image, [] (juce::Colour c) { return near (c, juce::Colour (0xff877b71), 12); }) > 300;
    }

    /** The connect panel as the look and feel paints it: its card's fill beside the title, and
        the title's light text, with no window over any of it. */
    bool connectScreenShown()
    {
        if (! nothingOver (connectPanelArea))
            return false;

        auto image = shot (connectPanelArea);
        auto title = image.getClippedImage (connectLayout.title);
        return image.getPixelAt (30, 100) == juce::Colour (0xff151518)
            && countPixels (title, [] (juce::Colour c) { return brightness (c) > 200.0f; }) > 50;
    }

    /** The PIN card in front: no window over it, its field focused (the green outline). */
    bool pinCardShown()
    {
        const auto card = pinLayout.card;

        if (! nothingOver (card))
            return false;

        auto image = shot (card);
        auto field = image.getClippedImage (pinLayout.editor.expanded (2));
        return image.getPixelAt (10, 110) == juce::Colour (0xff18181b)
            && countPixels (field, [] (juce::Colour c) { return near (c, juce::Colour (0xff22c55e), 16); }) > 100;
    }

    bool simulatorReceived (RCType type, std::chrono::milliseconds timeout = 5s)
    {
        return simulator->waitForLineContaining ("\"RCType\": " + juce::String ((int) type) + ",", timeout).has_value();
    }

    void connectByTyping()
    {
        // Once an address has been used, the recent addresses push the field down.
        const auto& layout = connectedBefore ? connectLayoutWithRecent : connectLayout;
        connectedBefore = true;
        ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + layout.editor.getCentre()));
        ASSERT_TRUE (XScreen::pressKey ("ctrl+a")); // over what an earlier connection left there
        ASSERT_TRUE (XScreen::typeText ("127.0.0.1"));
        ASSERT_TRUE (XScreen::pressKey ("Return"));
        ASSERT_TRUE (simulatorReceived (RCType::ConnectRequest));
        expectShowScreen();
    }

    void expectShowScreen()
    {
        EXPECT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s))
            << "the page is back in place and drawn";
        EXPECT_TRUE (nothingOver (showLayout.header.getUnion (showLayout.disconnect))) << "nothing over the header";
    }

    void saveScreenshot (const juce::String& name)
    {
        auto folder = juce::File (QUENTARO_SCREENSHOT_DIR);
        folder.createDirectory();
        auto file = folder.getChildFile ("journey-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (shot ({ 0, 0, 1200, 800 }), stream);
    }

    pid_t enginePid()
    {
        for (auto pid : XScreen::processTree (program->getPid()))
            if (commandLine (pid).contains ("--juce-gtkwebkitfork-child"))
                return pid;

        return -1;
    }

    /** Closes the window as a window manager would; returns the exit status (-1: still running). */
    int closeWindow()
    {
        int exitCode = -1;

        for (int attempt = 0; attempt < 5 && exitCode < 0; ++attempt)
        {
            screen.askToClose (window);
            exitCode = program->waitForExit (2s);
        }

        return exitCode;
    }

    // One connection for the whole run: the test display then always has a client, and never
    // resets between tests (a connection made while it resets can fail).
    static XScreen& sharedScreen()
    {
        static XScreen shared;
        return shared;
    }

    XScreen& screen = sharedScreen();
    juce::TemporaryFile home;
    std::unique_ptr<Subprocess> simulator, program;
    unsigned long window = 0;
    juce::Point<int> origin;
    bool connectedBefore = false;
};
} // namespace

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

TEST_F (Journeys, PauseAndPlayKeysReachTheHostWhateverTheModifiers)
{
    connectByTyping();
    ASSERT_TRUE (clickAt (showLayout.header.getCentre())); // the keys go to the program's window

    struct Case
    {
        const char* keys;
        RCType sent;
    };

    // X11 reports the shifted character with Shift held: ">" for "." and "<" for ",".
    for (auto [keys, sent] : { Case { "period", RCType::Pause }, Case { "shift+period", RCType::Pause },
             Case { "comma", RCType::Play }, Case { "shift+comma", RCType::Play }, Case { "Right", RCType::PlayNext } })
    {
        ASSERT_TRUE (XScreen::pressKey (keys));
        EXPECT_TRUE (simulatorReceived (sent)) << keys;
    }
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
    const auto nextRowY = [&]
    {
        auto image = shot (showLayout.webView);
        double sum = 0.0;
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); x += 4)
                if (near (image.getPixelAt (x, y), juce::Colour (0xff877b71), 12))
                {
                    sum += y;
                    ++count;
                }

        return count > 50 ? sum / count : -1.0;
    };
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

    // The host falls silent: within two seconds and a bit, the latency's place says so in amber
    // and the cards and the page are dimmed; the host's return brings them back.
    // Thin anti-aliased text: its pixels have the amber's hue more than its exact value. The
    // latency's place, and the room the longer text takes on its left.
    const auto latencyPlace = showLayout.latency.withLeft (showLayout.latency.getRight() - 140);
    const auto amberInLatency = [&]
    {
        return countPixels (shot (latencyPlace),
            [] (juce::Colour c)
            { return c.getRed() > 150 && c.getGreen() > 100 && c.getBlue() < 90 && c.getRed() > c.getGreen(); });
    };
    const auto brightIn = [&] (juce::Rectangle<int> area)
    { return countPixels (shot (area), [] (juce::Colour c) { return brightness (c) > 150.0f; }); };

    ASSERT_GT (brightIn (showLayout.showCard), 20) << "the Show card's light text";
    ASSERT_GT (brightIn (showLayout.webView), 150) << "the page's light text";
    EXPECT_EQ (amberInLatency(), 0);

    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 6}"));
    EXPECT_TRUE (eventually ([&] { return amberInLatency() > 20; }, 3500ms)) << "No reply for N s";
    EXPECT_TRUE (
        eventually ([&] { return brightIn (showLayout.showCard) == 0 && brightIn (showLayout.webView) == 0; }, 2s))
        << "cards and page dimmed";
    saveScreenshot ("silent-host");

    EXPECT_TRUE (eventually ([&] { return amberInLatency() == 0 && brightIn (showLayout.showCard) > 20; }, 8s))
        << "the host is heard again";
    EXPECT_TRUE (eventually ([&] { return brightIn (showLayout.webView) > 150; }, 2s));
}

TEST_F (Journeys, AStrangerOnTheNetworkCannotTouchTheScreen)
{
    connectByTyping();
    ASSERT_TRUE (eventually ([&] { return pageDrawn(); }, 5s));
    const auto header = showLayout.header;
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
    EXPECT_TRUE (eventually (
        [&]
        {
            for (auto pid : processes)
                if (XScreen::processRuns (pid))
                    return false;

            return true;
        },
        5s))
        << "no process of the program's is left";
}

INSTANTIATE_TEST_SUITE_P (EngineState, ClosingJourney, testing::Values (false, true),
    [] (const testing::TestParamInfo<bool>& param) { return param.param ? "EngineKilled" : "EngineRunning"; });
