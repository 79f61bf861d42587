#pragma once

// The fixture of the operator's journeys: the built program under the test display against the
// host simulator, driven by real X input and judged from outside (the X server's windows and
// pixels, what the simulator receives).

#include "app/MainComponent.h"
#include "discovery/RemoteConnectPanel.h"
#include "discovery/RemotePinOverlay.h"
#include "protocol/MessageRecord.h"
#include "show/Show.h"

#include "support/Pixels.h"
#include "support/Polling.h"
#include "support/ProgramEnd.h"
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

[[maybe_unused]] juce::String commandLine (pid_t pid)
{
    // Files under /proc report no size, so they are read to their end rather than by size.
    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String (text);
}

/** A show document of many songs ("Song 0", "Song 1", ...), each of the given length. */
[[maybe_unused]] juce::String manySongsShow (int count, int lengthSeconds)
{
    juce::StringArray songs;

    for (int i = 0; i < count; ++i)
        songs.add ("{\"cue\": " + juce::String (i) + ", \"songname\": \"Song " + juce::String (i)
            + "\", \"length\": " + juce::String (lengthSeconds) + "}");

    return "[" + songs.joinIntoString (", ") + "]";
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

        simulator = std::make_unique<Subprocess> (simulatorCommand());
        ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

        startProgram();
    }

    /** Starts the program and waits for its first screen (the connect screen, unless the
        fixture's command starts elsewhere). */
    void startProgram()
    {
        program = std::make_unique<Subprocess> (programCommand());
        ASSERT_TRUE (findWindow (20s));

        // Where the window is may still change once after its size (it is centred).
        const auto shown = eventually (
            [&]
            {
                origin = screen.rootBounds (window).getPosition();
                return startsOnConnectScreen() ? connectScreenShown() : pageInPlace() && pageDrawn();
            },
            startsOnConnectScreen() ? 10s : 20s);

        if (! shown)
        {
            saveScreenshot ("start-"
                + juce::String (testing::UnitTest::GetInstance()->current_test_info()->name())
                      .replaceCharacter ('/', '-'));

            for (auto& placed : programWindows())
                ADD_FAILURE() << "window " << placed.id << " at " << placed.bounds.toString() << " (program at "
                              << origin.toString() << ")";
        }

        ASSERT_TRUE (shown) << (startsOnConnectScreen() ? "the connect screen is drawn" : "the show screen is drawn");
    }

    /** The program's window at its size, found by the process that owns it. */
    bool findWindow (std::chrono::milliseconds timeout)
    {
        return eventually (
            [&]
            {
                auto windows = screen.topLevels (windowOwner(), "QUENTARO Remote");
                window = windows.empty() ? 0 : windows.front();
                return window != 0 && screen.rootBounds (window).getWidth() == 1200
                    && screen.rootBounds (window).getHeight() == 800;
            },
            timeout);
    }

    /** The process whose window the program's is: the one started, unless that is a launcher. */
    virtual pid_t windowOwner() { return program->getPid(); }

    /** Whether the program's command starts on the connect screen (without options, it does). */
    virtual bool startsOnConnectScreen() { return true; }

    void TearDown() override
    {
        if (program != nullptr)
            endProgramAndItsProcesses (*program);

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);
    }

    /** How the program is started (the pid stays the program's: each step execs the next). */
    virtual juce::StringArray programCommand() { return { QUENTARO_PROGRAM_PATH }; }

    /** How the host simulator is started: by default as the least helpful host, which says each
        thing once, so that nothing the program missed is made good by a repetition. */
    virtual juce::StringArray simulatorCommand() { return { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal" }; }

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
        return countPixels (image, [] (juce::Colour c) { return near (c, juce::Colour (currentRowGreen), 12); }) > 300
            && countPixels (image, [] (juce::Colour c) { return near (c, juce::Colour (nextRowGrey), 12); }) > 300;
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

    /** Where the page's rows of a colour are (the current cue's green, the next cue's grey): the
        middle of that colour's pixels, -1 when there are none to speak of. */
    double rowYOf (juce::Colour colour)
    {
        auto image = shot (showLayout.webView);
        double sum = 0.0;
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); x += 4)
                if (near (image.getPixelAt (x, y), colour, 12))
                {
                    sum += y;
                    ++count;
                }

        return count > 50 ? sum / count : -1.0;
    }

    static constexpr juce::uint32 currentRowGreen = 0xff26a01b, nextRowGrey = 0xff877b71;

    /** The card's value reads as a cue's name (its light text: "1 - Two" has some 60 such
        pixels), not the "-" of no cue (fewer than 10). */
    bool cardNamesACue (juce::Rectangle<int> card)
    {
        const auto value =
            RemoteUI::StatusCard::metricsFor (card.getWidth(), card.getHeight()).value + card.getPosition();
        return countPixels (shot (value), [] (juce::Colour c) { return brightness (c) > 100.0f; }) > 25;
    }

    /** Thin anti-aliased text: its pixels have the amber's hue more than its exact value. */
    static bool amberish (juce::Colour c)
    {
        return c.getRed() > 150 && c.getGreen() > 100 && c.getBlue() < 90 && c.getRed() > c.getGreen();
    }

    /** The header says "No reply for N s" in amber: the only text that reaches this far left of
        where the latency ends (the latency itself, green on these networks, and the pings lost
        after it stand further right). */
    bool noReplyShown()
    {
        const auto end = showLayout.latency.getRight();
        return countPixels (shot (showLayout.latency.withLeft (end - 140).withRight (end - 100)), amberish) > 8;
    }

    /** The header shows a share of pings lost of 10 % or more after the latency (in amber). */
    bool lossShown()
    {
        const auto end = showLayout.latency.getRight();
        return ! noReplyShown() && countPixels (shot (showLayout.latency.withLeft (end - 95)), amberish) > 20;
    }

    /** Pixels of the alarm's red in a card's title line. */
    int redInCardTitle (juce::Rectangle<int> card)
    {
        return countPixels (shot (card.withHeight (30)),
            [] (juce::Colour c) { return near (c, juce::Colour (0xffef4444), 40); });
    }

    bool simulatorReceived (RCType type, std::chrono::milliseconds timeout = 5s)
    {
        return simulator->waitForLineContaining ("\"RCType\": " + juce::String ((int) type) + ",", timeout).has_value();
    }

    /** The commands the simulator received in a period, in order: what the operator's keys
        and buttons sent (pings, pongs and connection requests left out). */
    std::vector<RCType> commandsWithin (std::chrono::milliseconds period)
    {
        std::vector<RCType> commands;
        const auto end = Clock::now() + period;

        for (auto left = period; left > 0ms;
             left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()))
        {
            const auto line = simulator->readLine (left);

            if (! line.has_value())
                break;

            if (! line->contains ("\"RCType\": "))
                continue;

            const auto type = (RCType) line->fromFirstOccurrenceOf ("\"RCType\": ", false, false).getIntValue();

            for (auto command : { RCType::Play, RCType::Pause, RCType::Stop, RCType::PlayNext, RCType::PlayPrev,
                     RCType::SetNextCue, RCType::SetPosition, RCType::FireCue })
                if (type == command)
                    commands.push_back (type);
        }

        return commands;
    }

    void connectByTyping (const juce::String& address = "127.0.0.1")
    {
        typeAddress (address);
        expectShowScreen();
    }

    /** Connects by the address field; returns once the host has been asked. */
    void typeAddress (const juce::String& address = "127.0.0.1")
    {
        // Once an address has been used, the recent addresses push the field down.
        const auto& layout = connectedBefore ? connectLayoutWithRecent : connectLayout;
        connectedBefore = true;
        ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + layout.editor.getCentre()));
        ASSERT_TRUE (XScreen::pressKey ("ctrl+a")); // over what an earlier connection left there
        ASSERT_TRUE (XScreen::typeText (address));
        ASSERT_TRUE (XScreen::pressKey ("Return"));
        ASSERT_TRUE (simulatorReceived (RCType::ConnectRequest));
    }

    void expectShowScreen()
    {
        EXPECT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s))
            << "the page is back in place and drawn";
        EXPECT_TRUE (nothingOver (showLayout.header.getUnion (showLayout.disconnect))) << "nothing over the header";
    }

    void saveScreenshot (const juce::String& name)
    {
        savePng (juce::File (QUENTARO_SCREENSHOT_DIR).getChildFile ("journey-" + name + ".png"),
            shot ({ 0, 0, 1200, 800 }));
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
