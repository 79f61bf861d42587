// Runs the real program under the test display and checks its window from outside, through X.

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Startup, OneFixedSizeWindowThatQuitsWhenClosed)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "the test command provides a display";

    Subprocess program ({ QUENTARO_PROGRAM_PATH });
    ASSERT_TRUE (program.isRunning());

    // The web view's own process has windows of its own, under the same title. The framework
    // may replace the first window it maps while it finishes building it (a slow start shows
    // it), so the windows are looked for again until one has its final size.
    std::vector<unsigned long> windows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (program.isRunning() && std::chrono::steady_clock::now() < deadline)
    {
        windows = screen.topLevels (program.getPid(), "QUENTARO Remote");

        if (windows.size() == 1 && screen.rootBounds (windows.front()).getWidth() == 1200)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows.front();

    EXPECT_EQ (screen.rootBounds (window).getWidth(), 1200);
    EXPECT_EQ (screen.rootBounds (window).getHeight(), 800);

    // A request that arrives while the program is still starting can be discarded with the
    // rest of its early X events, so the close is asked again, as a person would click again.
    int exitCode = -1;

    for (int attempt = 0; attempt < 10 && exitCode < 0; ++attempt)
    {
        screen.askToClose (window);
        exitCode = program.waitForExit (std::chrono::seconds (1));
    }

    EXPECT_EQ (exitCode, 0);
}
