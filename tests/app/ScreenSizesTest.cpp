// The real program on the screens of real stage laptops: a display of its own for each case
// (its size, the Xft.dpi a desktop at 200 % sets, the work area a window manager leaves), the
// simulator as the host, real clicks and keys. Judged by where the X server has the windows and
// by screenshot pixels of known places of the scaled layout.

#include "app/WindowScale.h"
#include "discovery/RemoteConnectPanel.h"
#include "panels/RemoteControlPanel.h"
#include "protocol/MessageRecord.h"
#include "show/ShowLayout.h"

#include "support/Subprocess.h"
#include "support/TestNetwork.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour nextCueColour { 0xff877b71 }, accentGreen { 0xff22c55e };

const juce::Rectangle<int> connectPanelArea { 190, 140, 820, 520 };
const auto connectLayout = RemoteConnectPanel::computeLayout (820, 520, false);
const auto connectLayoutWithRecent = RemoteConnectPanel::computeLayout (820, 520, true);
const auto showLayout = ShowLayout::computeLayout (1200, 760, 0, 0);

struct Screen
{
    const char* name;
    int width, height;
    int dpi;
    const char* workArea;      // "x,y,w,h" a window manager sets, or null
    const char* scaleVariable; // QUENTARO_SCALE, or null
    double scale;              // what the window must be drawn at
};

/** A display of its own, the simulator and the program on it. */
class ScreenSizes : public testing::TestWithParam<Screen>
{
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        const auto& screenCase = GetParam();

        // -displayfd 1: the display's number on standard output once it listens. -noreset: the
        // resources and the work area stay when their tools disconnect.
        xvfb = std::make_unique<Subprocess> (juce::StringArray { "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
            juce::String (screenCase.width) + "x" + juce::String (screenCase.height) + "x24", "-nolisten", "tcp",
            "-noreset" });
        const auto number = xvfb->readLine (10s);
        ASSERT_TRUE (number.has_value());
        previousDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        setenv ("DISPLAY", (":" + number->trim()).toRawUTF8(), 1);

        ASSERT_TRUE (run ({ "/bin/sh", "-c", "echo 'Xft.dpi: " + juce::String (screenCase.dpi) + "' | xrdb -merge" }));

        if (screenCase.workArea != nullptr)
        {
            ASSERT_TRUE (
                run ({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", screenCase.workArea }));
        }

        screen = std::make_unique<XScreen>();
        ASSERT_TRUE (screen->isOpen());

        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

        simulator = std::make_unique<Subprocess> (juce::StringArray { QUENTARO_HOST_SIM_PATH, "--no-announce" });
        ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

        beforeProgramStarts();

        if (HasFatalFailure())
            return;

        if (screenCase.scaleVariable != nullptr)
            setenv ("QUENTARO_SCALE", screenCase.scaleVariable, 1);

        program = std::make_unique<Subprocess> (juce::StringArray { QUENTARO_PROGRAM_PATH });
        unsetenv ("QUENTARO_SCALE");

        ASSERT_TRUE (eventually (
            [&]
            {
                auto windows = screen->topLevels (program->getPid(), "QUENTARO Remote");
                window = windows.empty() ? 0 : windows.front();
                return window != 0 && screen->rootBounds (window).getWidth() > 100;
            },
            20s));

        // The connect screen's card is drawn where the scaled layout puts it. The framework may
        // replace the first window it maps while it finishes building it (a slow start shows
        // it), so the window is looked for again.
        ASSERT_TRUE (eventually (
            [&]
            {
                const auto windows = screen->topLevels (program->getPid(), "QUENTARO Remote");

                if (windows.size() != 1)
                    return false;

                window = windows.front();
                origin = screen->rootBounds (window).getPosition();
                const auto card = screen->capture (at (connectPanelArea.reduced (30)));
                return card.isValid() && card.getPixelAt (4, 4) == juce::Colour (0xff151518);
            },
            10s));
    }

    void TearDown() override
    {
        if (program != nullptr && program->isRunning())
        {
            const auto processes = XScreen::processTree (program->getPid());
            program->terminate (SIGKILL);
            XScreen::waitUntilEnded (processes, 5s);
        }

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);

        screen = nullptr;

        if (xvfb != nullptr)
            xvfb->terminate (SIGTERM);

        setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
    }

    /** What a fixture sets up on the display before the program starts. */
    virtual void beforeProgramStarts() {}

    double scale() const { return GetParam().scale; }

    /** A rectangle of the 1200 x 800 layout, where the scaled window has it on the screen. */
    juce::Rectangle<int> at (juce::Rectangle<int> inLayout, double factor, juce::Point<int> windowOrigin) const
    {
        const juce::Rectangle<int> scaled { juce::roundToInt (inLayout.getX() * factor),
            juce::roundToInt (inLayout.getY() * factor), juce::roundToInt (inLayout.getWidth() * factor),
            juce::roundToInt (inLayout.getHeight() * factor) };
        return scaled + windowOrigin;
    }

    juce::Rectangle<int> at (juce::Rectangle<int> inLayout) const { return at (inLayout, scale(), origin); }

    bool clickAt (juce::Rectangle<int> inLayout) { return XScreen::click (at (inLayout).getCentre()); }

    /** The page's embedded window, where the server has it: the program's window of about the
        expected size (by default the page area's at the window's scale); empty while there is none. */
    juce::Rectangle<int> pageWindow (std::optional<juce::Rectangle<int>> sizeOf = {})
    {
        const auto expected = sizeOf.value_or (at (showLayout.webView));

        for (auto& placed : screen->viewableWindowsOf (window, XScreen::processTree (program->getPid())))
            if (std::abs (placed.bounds.getWidth() - expected.getWidth()) <= 4
                && std::abs (placed.bounds.getHeight() - expected.getHeight()) <= 4)
                return placed.bounds;

        return {};
    }

    static bool within (juce::Rectangle<int> a, juce::Rectangle<int> b, int tolerance)
    {
        return std::abs (a.getX() - b.getX()) <= tolerance && std::abs (a.getY() - b.getY()) <= tolerance
            && std::abs (a.getRight() - b.getRight()) <= tolerance
            && std::abs (a.getBottom() - b.getBottom()) <= tolerance;
    }

    bool simulatorReceived (RCType type)
    {
        return simulator->waitForLineContaining ("\"RCType\": " + juce::String ((int) type) + ",", 5s).has_value();
    }

    void connect()
    {
        ASSERT_TRUE (clickAt (connectLayout.editor + connectPanelArea.getPosition()));
        ASSERT_TRUE (XScreen::typeText ("127.0.0.1"));
        ASSERT_TRUE (XScreen::pressKey ("Return"));
        ASSERT_TRUE (simulatorReceived (RCType::ConnectRequest));
        ASSERT_TRUE (eventually ([&] { return ! pageWindow().isEmpty(); }, 10s)) << "the page's window";
    }

    /** The height of the page's next-cue row, in the screen's pixels: a run of its colour. */
    int nextRowHeight()
    {
        const auto image = screen->capture (pageWindow());
        int longest = 0;

        for (int x = image.getWidth() / 3; x < image.getWidth() / 3 + 5; ++x)
        {
            int run = 0;

            for (int y = 0; y < image.getHeight(); ++y)
            {
                run = near (image.getPixelAt (x, y), nextCueColour, 12) ? run + 1 : 0;
                longest = juce::jmax (longest, run);
            }
        }

        return longest;
    }

    void saveScreenshot (const juce::String& name)
    {
        auto folder = juce::File (QUENTARO_SCREENSHOT_DIR);
        folder.createDirectory();
        auto file = folder.getChildFile ("screen-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (screen->capture ({ 0, 0, GetParam().width, GetParam().height }),
            stream);
    }

    std::unique_ptr<Subprocess> xvfb, simulator, program;
    std::unique_ptr<XScreen> screen;
    juce::TemporaryFile home;
    juce::String previousDisplay;
    unsigned long window = 0;
    juce::Point<int> origin;
};
} // namespace

TEST_P (ScreenSizes, TheWholeWindowIsOnTheScreenAtOneScaleAndWorks)
{
    const auto& screenCase = GetParam();

    // The window at the scaled size, inside the work area.
    const auto placed = screen->rootBounds (window);
    EXPECT_EQ (placed.getWidth(), juce::roundToInt (1200 * scale())) << placed.toString();
    EXPECT_EQ (placed.getHeight(), juce::roundToInt (800 * scale())) << placed.toString();

    auto workArea = juce::Rectangle<int> (screenCase.width, screenCase.height);

    if (screenCase.workArea != nullptr)
    {
        const auto values = juce::StringArray::fromTokens (screenCase.workArea, ",", {});
        workArea = { values[0].getIntValue(), values[1].getIntValue(), values[2].getIntValue(),
            values[3].getIntValue() };
    }

    EXPECT_TRUE (workArea.contains (placed)) << placed.toString() << " in " << workArea.toString();

    // Connected: the page's window covers exactly the scaled page area.
    connect();
    EXPECT_TRUE (eventually ([&] { return within (pageWindow(), at (showLayout.webView), 2); }, 5s))
        << pageWindow().toString() << " for " << at (showLayout.webView).toString();

    // Known places of the scaled layout: the Show card's accent bar, the page's current row in
    // the same proportion to the cards as at 100 % (a row is 34 px there), and the buttons and keys work. The
    // pointer goes to the header first: a row under it would be drawn in its hover colour.
    ASSERT_TRUE (clickAt (showLayout.header));
    const auto accentPixels = [&]
    {
        const auto accent = screen->capture (at (showLayout.showCard));
        int count = 0;

        for (int y = 0; y < accent.getHeight(); ++y)
            for (int x = 0; x < accent.getWidth() / 10; ++x)
                count += near (accent.getPixelAt (x, y), accentGreen, 30) ? 1 : 0;

        return count;
    };

    EXPECT_TRUE (eventually ([&] { return accentPixels() > (int) (20 * scale() * scale()); }, 3s))
        << "the Show card's green bar: " << accentPixels();

    EXPECT_TRUE (eventually ([&] { return nextRowHeight() > 0; }, 5s)) << "the next cue's row";
    EXPECT_NEAR (nextRowHeight() / scale(), 34.0, 3.0) << "row height " << nextRowHeight();

    const auto controls = showLayout.controlPanel;
    const auto play =
        RemoteControlPanel::buttonBounds (controls.getWidth(), controls.getHeight())[0] + controls.getPosition();
    ASSERT_TRUE (clickAt (play));
    EXPECT_TRUE (simulatorReceived (RCType::Play)) << "a click on the scaled Play button";
    ASSERT_TRUE (XScreen::pressKey ("Right"));
    EXPECT_TRUE (simulatorReceived (RCType::PlayNext)) << "a key";

    saveScreenshot (screenCase.name);
}

INSTANTIATE_TEST_SUITE_P (Laptops, ScreenSizes,
    testing::Values (Screen { "laptop-1366x768", 1366, 768, 96, "0,27,1366,741", nullptr,
                         WindowScale::fitting (1.0, { 0, 27, 1366, 741 }, 36) },
        Screen { "hidpi-2560x1600-200", 2560, 1600, 192, nullptr, nullptr, 2.0 },
        Screen { "quentaro-scale-1.25", 1920, 1080, 96, nullptr, "1.25", 1.25 }),
    [] (const testing::TestParamInfo<Screen>& param)
    { return juce::String (param.param.name).replaceCharacters ("-.", "__").toStdString(); });

/** Full HD, nothing set: F11 goes to full screen and back. */
class FullScreen : public ScreenSizes
{};

TEST_P (FullScreen, F11FillsTheMonitorWithTheLayoutScaledToFitAndCentred)
{
    connect();
    ASSERT_TRUE (clickAt (showLayout.header)); // the keys go to the program's window
    const auto windowed = screen->rootBounds (window);

    ASSERT_TRUE (XScreen::pressKey ("F11"));
    const auto filling = juce::jmin (1920.0 / 1200.0, 1080.0 / 800.0); // 1.35
    const juce::Point<int> centredOrigin { juce::roundToInt ((1920 - 1200 * filling) / 2), 0 };

    EXPECT_TRUE (eventually (
        [&] {
            return within (screen->rootBounds (window), { 0, 0, 1920, 1080 }, 1);
        },
        5s))
        << screen->rootBounds (window).toString();
    const auto pageArea = at (showLayout.webView, filling, centredOrigin);
    EXPECT_TRUE (eventually ([&] { return within (pageWindow (pageArea), pageArea, 3); }, 5s))
        << pageWindow (pageArea).toString() << " for " << pageArea.toString();

    // The whole screen drawn at the new scale: the header's green status where the scaled
    // layout has it, the window's plain background on either side of the layout, and nothing
    // left over from the window as it was.
    const auto header = at (showLayout.header.withWidth (400), filling, centredOrigin);
    EXPECT_TRUE (eventually (
        [&]
        {
            const auto image = screen->capture (header);
            int green = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    green += near (image.getPixelAt (x, y), accentGreen, 40) ? 1 : 0;

            return green > 50;
        },
        5s))
        << "the header's status at the new scale";

    const auto notBackground = [&]
    {
        const auto side = screen->capture ({ 0, 0, centredOrigin.x, 1080 });
        int count = 0;

        for (int y = 0; y < side.getHeight(); y += 2)
            for (int x = 0; x < side.getWidth(); x += 2)
                count += side.getPixelAt (x, y) != side.getPixelAt (0, 0) ? 1 : 0;

        return count;
    };

    EXPECT_TRUE (eventually ([&] { return notBackground() == 0; }, 3s))
        << "the background left of the layout: " << notBackground() << " other pixels";
    saveScreenshot ("full-screen-1920x1080");

    ASSERT_TRUE (XScreen::pressKey ("F11"));
    EXPECT_TRUE (eventually ([&] { return screen->rootBounds (window) == windowed; }, 5s))
        << screen->rootBounds (window).toString();
    EXPECT_TRUE (eventually (
        [&] { return within (pageWindow(), at (showLayout.webView, 1.0, windowed.getPosition()), 2); }, 5s));
}

INSTANTIATE_TEST_SUITE_P (FullHd, FullScreen,
    testing::Values (Screen { "full-hd", 1920, 1080, 96, nullptr, nullptr, 1.0 }),
    [] (const testing::TestParamInfo<Screen>&) { return std::string ("FullHd"); });

/** Full HD, the X server's screen saver set to come on after two seconds without input, and a
    private session bus with a desktop's screen-saver service that records what it is asked. */
class ScreenNeverBlanks : public ScreenSizes
{
protected:
    void beforeProgramStarts() override
    {
        // (The saver's two seconds are set once the program is up: a slow start would otherwise
        // find the screen already blank.)
        bus = std::make_unique<Subprocess> (
            juce::StringArray { "/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1" });
        const auto address = bus->readLine (10s);
        ASSERT_TRUE (address.has_value());

        recorder = std::make_unique<Subprocess> (juce::StringArray { QUENTARO_SCREENSAVER_RECORDER, address->trim() });
        ASSERT_TRUE (recorder->waitForLineContaining ("ready", 10s).has_value());
        setenv ("DBUS_SESSION_BUS_ADDRESS", address->trim().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ScreenSizes::TearDown();
        unsetenv ("DBUS_SESSION_BUS_ADDRESS");
        recorder = nullptr;

        if (bus != nullptr)
            bus->terminate (SIGTERM);
    }

    /** Quiet for the saver's time and more: does it stay off? */
    bool saverStaysOff()
    {
        return ! eventually ([&] { return screen->screenSaverOn(); }, 5s);
    }

    std::unique_ptr<Subprocess> bus, recorder;
};

TEST_P (ScreenNeverBlanks, WhileConnectedOrInTheDemoTheScreenStaysOnAndAfterwardsItMayBlank)
{
    ASSERT_TRUE (run ({ "xset", "s", "2", "2" }));

    // Nothing held on the connect screen: the saver comes on.
    EXPECT_TRUE (eventually ([&] { return screen->screenSaverOn(); }, 6s)) << "the saver works on this display";

    connect();
    EXPECT_TRUE (recorder->waitForLineContaining ("Inhibit QUENTARO Remote | A show is running -> 1", 5s).has_value());
    EXPECT_TRUE (saverStaysOff()) << "connected, nobody touching anything";
    EXPECT_FALSE (pageWindow().isEmpty());
    saveScreenshot ("never-blanks");

    ASSERT_TRUE (clickAt (showLayout.disconnect));
    EXPECT_TRUE (recorder->waitForLineContaining ("UnInhibit 1", 5s).has_value());
    EXPECT_TRUE (eventually ([&] { return screen->screenSaverOn(); }, 6s)) << "after Disconnect";

    // The demo holds it too, until the program quits.
    ASSERT_TRUE (clickAt (connectLayoutWithRecent.demo + connectPanelArea.getPosition()));
    EXPECT_TRUE (recorder->waitForLineContaining ("Inhibit QUENTARO Remote | A show is running -> 2", 5s).has_value());
    EXPECT_TRUE (saverStaysOff()) << "in the demo";

    screen->askToClose (window);
    EXPECT_TRUE (recorder->waitForLineContaining ("UnInhibit 2", 5s).has_value()) << "on quit";
    EXPECT_EQ (program->waitForExit (5s), 0);
}

INSTANTIATE_TEST_SUITE_P (FullHd, ScreenNeverBlanks,
    testing::Values (Screen { "full-hd", 1920, 1080, 96, nullptr, nullptr, 1.0 }),
    [] (const testing::TestParamInfo<Screen>&) { return std::string ("FullHd"); });
