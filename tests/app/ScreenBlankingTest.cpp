// The screen while the program runs on a stage laptop: it never blanks while connected or in the
// demo, and may blank again afterwards (the X server's own saver and a desktop's saver service).

#include "support/ScreenFixture.h"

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
