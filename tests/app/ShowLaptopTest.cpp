// A show laptop that runs by itself, on the screens of real stage laptops: started the way its
// desktop's autostart entry starts it (the launcher, full screen), it resumes the connection a
// power cut ended, to a host that has forgotten it and asks for its PIN again, with nobody at
// the keyboard; killed mid-show, it is back full screen and connected within seconds. Judged by
// the X server's windows and pixels and by what the simulator receives.

#include "app/LastConnection.h"

#include "support/ScreenFixture.h"

#include <fstream>

namespace
{
class ShowLaptop : public ScreenSizes
{
protected:
    void beforeProgramStarts() override
    {
        // The host came back from the same power cut: it wants its PIN again.
        simulator->terminate (SIGTERM);
        simulator = std::make_unique<Subprocess> (
            juce::StringArray { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal", "--pin", "1234" });
        ASSERT_TRUE (simulator->waitForLineContaining ("\"listening\"", 10s));

        // What the run before the power cut left in the data folder, where the program finds it.
        const auto dataFolder = home.getFile().getChildFile (".config/Application Support/QUENTARO");
        const LastConnection beforeThePowerCut { "127.0.0.1", {}, "1234" };
        ASSERT_TRUE (beforeThePowerCut.save (dataFolder).wasOk());
    }

    juce::StringArray programCommand() override { return { QUENTARO_BUILD_LAUNCHER, "--full-screen" }; }
    bool startsOnConnectScreen() override { return false; }

    pid_t windowOwner() override
    {
        for (auto pid : XScreen::processTree (program->getPid()))
            if (pid != program->getPid() && ! isWebEngine (pid))
                return pid;

        return -1;
    }

    static bool isWebEngine (pid_t pid)
    {
        // Files under /proc report no size: read as a stream, not by size.
        std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
        const std::string arguments ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        return arguments.find ("--juce-gtkwebkitfork-child") != std::string::npos;
    }

    /** The layout fills the monitor, centred: where it starts, and where the page's area is. */
    juce::Point<int> layoutOrigin() const
    {
        const auto filling = WindowScale::filling ({ GetParam().width, GetParam().height });
        return { juce::roundToInt ((GetParam().width - 1200 * filling) / 2),
            juce::roundToInt ((GetParam().height - 800 * filling) / 2) };
    }

    juce::Rectangle<int> pageAreaFullScreen() const
    {
        return at (showLayout.webView, WindowScale::filling ({ GetParam().width, GetParam().height }), layoutOrigin());
    }

    /** The program's window over the whole monitor, with the page's window in its place. */
    bool fullScreenShowShown()
    {
        const auto windows = screen->topLevels (windowOwner(), "QUENTARO Remote");

        if (windows.empty())
            return false;

        window = windows.front();
        const auto page = pageAreaFullScreen();

        if (! within (screen->rootBounds (window), { GetParam().width, GetParam().height }, 1)
            || ! within (pageWindow (page), page, 3))
            return false;

        // The page drew its dark table (not the white beneath it), and beside the layout there
        // is only the window's background: nothing left over of a window before.
        const auto drawn = screen->capture (page);
        const auto dark = countPixels (drawn, [] (juce::Colour c) { return brightness (c) < 64.0f; });
        const auto side = screen->capture ({ 0, 0, juce::jmax (1, layoutOrigin().getX() - 1), GetParam().height });
        const auto others = countPixels (side, [&] (juce::Colour c) { return c != side.getPixelAt (0, 0); });
        return dark > drawn.getWidth() * drawn.getHeight() / 2 && others == 0;
    }
};
} // namespace

TEST_P (ShowLaptop, BackFromAPowerCutAndACrashWithNobodyAtTheKeyboard)
{
    EXPECT_TRUE (simulator->waitForLineContaining ("\"Pin\": \"1234\"", 10s).has_value()) << "the PIN the host took";
    EXPECT_TRUE (eventually ([&] { return fullScreenShowShown(); }, 10s)) << "full screen, the show up";
    saveScreenshot ("show-laptop-" + juce::String (GetParam().name));

    // Killed mid-show: the launcher starts it again, and it resumes.
    while (simulator->readLine (300ms).has_value())
    {}

    const auto first = windowOwner();
    const auto killed = Clock::now();
    ASSERT_EQ (::kill (first, SIGKILL), 0);

    EXPECT_TRUE (simulatorReceived (RCType::ConnectRequest)) << "the new program asked the host";
    EXPECT_TRUE (eventually ([&] { return windowOwner() > 0 && windowOwner() != first && fullScreenShowShown(); },
        std::chrono::duration_cast<std::chrono::milliseconds> (killed + 5s - Clock::now())))
        << "full screen and connected again within 5 s of the kill";
    saveScreenshot ("show-laptop-restarted-" + juce::String (GetParam().name));
}

INSTANTIATE_TEST_SUITE_P (Laptops, ShowLaptop,
    testing::Values (Screen { "laptop-1366x768", 1366, 768, 96, "0,27,1366,741", nullptr, 1.0 },
        Screen { "hidpi-2560x1600-200", 2560, 1600, 192, nullptr, nullptr, 2.0 }),
    [] (const testing::TestParamInfo<Screen>& param)
    { return juce::String (param.param.name).replaceCharacters ("-.", "__").toStdString(); });
