// Runs the real program under the test display and checks its window from outside, through X.

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

#include <csignal>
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

namespace
{
struct Refused
{
    juce::StringArray arguments;
    int status;
    const char* said; // on standard error, or standard output for --help
};
} // namespace

// A command line the program cannot follow ends it at once with its reason and status 2 (which
// the launcher does not restart after), before any window: never a window waiting for nobody.
TEST (Startup, ACommandLineItCannotFollowIsRefusedWithItsReason)
{
    const Refused cases[] = {
        { { "--connect", "not an address!" }, 2, "\"not an address!\" is not an IPv4 address or a host name" },
        { { "--connect", "300.1.2.3" }, 2, "\"300.1.2.3\" is not an IPv4 address or a host name" },
        { { "--connect" }, 2, "--connect needs the host's address" },
        { { "--connect", "--demo" }, 2, "--connect needs the host's address" },
        { { "--frobnicate" }, 2, "unknown option \"--frobnicate\"" },
        { { "--connect", "10.0.0.5", "--demo" }, 2, "--connect and --demo cannot go together" },
        { { "--help" }, 0, "Usage: quentaro-remote [--connect ADDRESS] [--full-screen] [--demo]" },
    };

    for (const auto& refused : cases)
    {
        SCOPED_TRACE (refused.arguments.joinIntoString (" "));

        juce::ChildProcess program;
        auto command = refused.arguments;
        command.insert (0, QUENTARO_PROGRAM_PATH);
        ASSERT_TRUE (program.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

        const auto output = program.readAllProcessOutput();
        ASSERT_TRUE (program.waitForProcessToFinish (5000)) << "it ends by itself";
        EXPECT_EQ ((int) program.getExitCode(), refused.status);
        EXPECT_TRUE (output.contains (refused.said)) << output;

        if (refused.status != 0)
        {
            EXPECT_TRUE (output.contains ("Usage: quentaro-remote")) << "the usage follows the reason";
        }
    }
}

// --full-screen: the window covers the whole screen from the start.
TEST (Startup, FullScreenFromTheStart)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "the test command provides a display";

    Subprocess program ({ QUENTARO_PROGRAM_PATH, "--full-screen" });
    const auto whole = screen.screenBounds();
    bool covers = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (! covers && program.isRunning() && std::chrono::steady_clock::now() < deadline)
    {
        for (auto window : screen.topLevels (program.getPid(), "QUENTARO Remote"))
            covers = covers || screen.rootBounds (window) == whole;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    EXPECT_TRUE (covers) << "a window of the screen's size, " << whole.toString();
    program.terminate (SIGKILL);
}
