#pragma once

// The real program on a display of its own for each case (its size, the Xft.dpi a desktop at
// 200 % sets, the work area a window manager leaves), with the simulator as the host: the
// fixture of the screen tests, which judge by where the X server has the windows and by
// screenshot pixels of known places of the scaled layout.

#include "app/WindowScale.h"
#include "discovery/RemoteConnectPanel.h"
#include "panels/RemoteControlPanel.h"
#include "protocol/MessageRecord.h"
#include "show/ShowLayout.h"

#include "support/Pixels.h"
#include "support/Polling.h"
#include "support/ProgramEnd.h"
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

[[maybe_unused]] bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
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

        simulator =
            std::make_unique<Subprocess> (juce::StringArray { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal" });
        ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

        beforeProgramStarts();

        if (HasFatalFailure())
            return;

        if (screenCase.scaleVariable != nullptr)
            setenv ("QUENTARO_SCALE", screenCase.scaleVariable, 1);

        program = std::make_unique<Subprocess> (programCommand());
        unsetenv ("QUENTARO_SCALE");

        ASSERT_TRUE (eventually (
            [&]
            {
                auto windows = screen->topLevels (windowOwner(), "QUENTARO Remote");
                window = windows.empty() ? 0 : windows.front();
                return window != 0 && screen->rootBounds (window).getWidth() > 100;
            },
            20s));

        if (! startsOnConnectScreen())
            return;

        // The connect screen's card is drawn where the scaled layout puts it. The framework may
        // replace the first window it maps while it finishes building it (a slow start shows
        // it), so the window is looked for again.
        ASSERT_TRUE (eventually (
            [&]
            {
                const auto windows = screen->topLevels (windowOwner(), "QUENTARO Remote");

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
        if (program != nullptr)
            endProgramAndItsProcesses (*program);

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);

        screen = nullptr;

        if (xvfb != nullptr)
            xvfb->terminate (SIGTERM);

        setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
    }

    /** What a fixture sets up on the display before the program starts. */
    virtual void beforeProgramStarts() {}

    /** How the program is started, whose window it is, and whether it starts on the connect
        screen (the fixture then waits for it). */
    virtual juce::StringArray programCommand() { return { QUENTARO_PROGRAM_PATH }; }
    virtual pid_t windowOwner() { return program->getPid(); }
    virtual bool startsOnConnectScreen() { return true; }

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
        savePng (juce::File (QUENTARO_SCREENSHOT_DIR).getChildFile ("screen-" + name + ".png"),
            screen->capture ({ 0, 0, GetParam().width, GetParam().height }));
    }

    std::unique_ptr<Subprocess> xvfb, simulator, program;
    std::unique_ptr<XScreen> screen;
    juce::TemporaryFile home;
    juce::String previousDisplay;
    unsigned long window = 0;
    juce::Point<int> origin;
};
} // namespace
