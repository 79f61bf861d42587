// The stage view of the real program against the simulator that says each thing once: its own
// window found by its name, its texts judged against the program's own drawing of the texts
// expected (the same view, drawn here), its colours by the pixels of the time's box.

#include "show/StageView.h"

#include "support/JourneyFixture.h"

namespace
{
class StageViewJourneys : public Journeys
{
protected:
    StageViewJourneys() { showFile.getFile().replaceWithText (manySongsShow (5, 240)); }

    juce::StringArray simulatorCommand() override
    {
        return { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal", "--show", showFile.getFile().getFullPathName() };
    }

    unsigned long stageWindow()
    {
        const auto windows = screen.topLevels (program->getPid(), StageViewWindow::title);
        return windows.empty() ? 0 : windows.front();
    }

    /** Opens the stage view with V from the show screen. */
    void openStageView()
    {
        ASSERT_TRUE (clickAt (showLayout.header.getCentre())); // the keys go to the main window
        ASSERT_TRUE (XScreen::pressKey ("v"));
        ASSERT_TRUE (
            eventually ([&] { return stageWindow() != 0 && ! screen.rootBounds (stageWindow()).isEmpty(); }, 5s))
            << "a window named \"" << StageViewWindow::title << "\"";
    }

    void send (const juce::String& line) { ASSERT_TRUE (simulator->writeLine (line)); }

    void sendTransport (int maxPosition, int position)
    {
        send ("{\"RCType\": 102, \"props\": {\"maxpos\": " + juce::String (maxPosition)
            + ", \"pos\": " + juce::String (position) + ", \"time\": \"00:00:00:00\"}}");
    }

    /** How far the stage window's boxes of the texts differ from the view drawn here with the
        facts expected: the share of their pixels that differ plainly (0 when they read alike).
        The motion's box is left out: whether the position still counts as moving depends on
        when the capture comes. */
    double differenceFrom (const StageFacts& expected)
    {
        const auto bounds = screen.rootBounds (stageWindow());

        if (bounds.isEmpty())
            return 1.0;

        StageView drawn;
        drawn.setSize (bounds.getWidth(), bounds.getHeight());
        drawn.setFacts (expected);
        const auto wanted = drawn.createComponentSnapshot (drawn.getLocalBounds(), true, 1.0f);
        const auto seen = screen.capture (bounds);
        const auto layout = StageView::computeLayout (bounds.getWidth(), bounds.getHeight());

        int differing = 0, total = 0;

        for (auto box : { layout.place, layout.song, layout.timeLeft, layout.next })
            for (int y = box.getY(); y < box.getBottom(); y += 2)
                for (int x = box.getX(); x < box.getRight(); x += 2)
                {
                    const auto a = wanted.getPixelAt (x, y), b = seen.getPixelAt (x, y);
                    ++total;
                    differing += std::abs (a.getBrightness() - b.getBrightness()) > 0.25f ? 1 : 0;
                }

        return total > 0 ? (double) differing / total : 1.0;
    }

    /** Pixels of a colour in the time's box of the stage window. */
    int timePixelsNear (juce::Colour colour)
    {
        const auto bounds = screen.rootBounds (stageWindow());
        const auto box = StageView::computeLayout (bounds.getWidth(), bounds.getHeight()).timeLeft;
        return countPixels (screen.capture (box + bounds.getPosition()),
            [&] (juce::Colour c) { return near (c, colour, 40); });
    }

    int bannerAmberPixels()
    {
        const auto bounds = screen.rootBounds (stageWindow());
        const auto box = StageView::computeLayout (bounds.getWidth(), bounds.getHeight()).banner;
        return countPixels (screen.capture (box + bounds.getPosition()),
            [] (juce::Colour c) { return near (c, Palette::amber, 40); });
    }

    static StageFacts facts (const char* song, const char* left, const char* next, const char* place,
        StageFacts::Urgency urgency = StageFacts::Urgency::normal)
    {
        StageFacts f;
        f.song = song;
        f.timeLeft = left;
        f.next = next;
        f.place = place;
        f.urgency = urgency;
        return f;
    }

    juce::TemporaryFile showFile { ".json" };
};
} // namespace

TEST_F (StageViewJourneys, TheSongTheTimeLeftAndWhatComesNextFollowTheHostAndAFallingSilence)
{
    connectByTyping();
    openStageView();

    // The host says its cue state and its transport once each.
    send ("{\"RCType\": 101, \"props\": {\"currentcue\": 2, \"nextcue\": 3}}");
    sendTransport (240, 150);
    EXPECT_TRUE (eventually (
        [&] { return differenceFrom (facts ("2 - Song 2", "1:30", "Next: 3 - Song 3", "Song 3 of 5")) < 0.002; }, 3s))
        << differenceFrom (facts ("2 - Song 2", "1:30", "Next: 3 - Song 3", "Song 3 of 5"));
    savePng (juce::File (QUENTARO_SCREENSHOT_DIR).getChildFile ("journey-stage-view.png"),
        screen.capture (screen.rootBounds (stageWindow())));

    // 25 s left: amber; 5 s left: red.
    sendTransport (240, 215);
    EXPECT_TRUE (eventually (
        [&]
        {
            return differenceFrom (
                       facts ("2 - Song 2", "0:25", "Next: 3 - Song 3", "Song 3 of 5", StageFacts::Urgency::warning))
                < 0.002;
        },
        3s));
    EXPECT_GT (timePixelsNear (Palette::amber), 500);
    sendTransport (240, 235);
    EXPECT_TRUE (eventually ([&] { return timePixelsNear (Palette::errorRed) > 500; }, 3s)) << "red at 5 s left";
    EXPECT_EQ (timePixelsNear (Palette::amber), 0);

    // Back on the main window (a click on its header, where the stage view leaves it free) the
    // show's keys drive the host again, with the stage view open and after it closed.
    const auto backToMainWindow = [&]
    {
        const auto stage = stageWindow() != 0 ? screen.rootBounds (stageWindow()) : juce::Rectangle<int>();
        auto point = showLayout.header.getCentre();

        for (int x = showLayout.header.getX() + 10; stage.contains (at (point)); x += 40)
            point = { x, showLayout.header.getCentreY() };

        // The keys follow once the program has taken the keyboard for the click.
        return clickAt (point) && eventually ([&] { return screen.hasInputFocus (window); }, 3s);
    };
    ASSERT_TRUE (backToMainWindow());
    ASSERT_TRUE (XScreen::pressKey ("period"));
    EXPECT_TRUE (simulatorReceived (RCType::Pause)) << "the Pause key with the stage view open";

    // The host falls silent: the view dims under its banner.
    send ("{\"cmd\": \"silence\", \"seconds\": 8}");
    EXPECT_TRUE (eventually ([&] { return bannerAmberPixels() > 200 && timePixelsNear (Palette::errorRed) == 0; }, 6s))
        << "dimmed under \"No reply from host for N s\"";
    savePng (juce::File (QUENTARO_SCREENSHOT_DIR).getChildFile ("journey-stage-view-silent.png"),
        screen.capture (screen.rootBounds (stageWindow())));

    // Escape closes it.
    ASSERT_TRUE (XScreen::click (screen.rootBounds (stageWindow()).getCentre()));
    ASSERT_TRUE (XScreen::pressKey ("Escape"));
    EXPECT_TRUE (eventually ([&] { return stageWindow() == 0; }, 3s));
    ASSERT_TRUE (backToMainWindow());
    ASSERT_TRUE (XScreen::pressKey ("comma"));
    EXPECT_TRUE (simulatorReceived (RCType::Play)) << "the Play key after the stage view closed";
}

TEST_F (StageViewJourneys, TheDemoOnTheStageFromTheStageViewButtonAndBackWhereItWas)
{
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.demo.getCentre()));
    ASSERT_TRUE (eventually ([&] { return pageShowsCueCells(); }, 5s));

    const juce::Rectangle<int> stageViewButton { 970, 766, 110, 28 }; // beside Controls
    ASSERT_TRUE (clickAt (stageViewButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return stageWindow() != 0; }, 5s));
    const auto demo = facts ("0 - Midnight Serenade", "2:08", "Next: 1 - Whispers in the Wind", "Song 1 of 16");
    EXPECT_TRUE (eventually ([&] { return differenceFrom (demo) < 0.002; }, 3s)) << differenceFrom (demo);

    // Moved (to where a second monitor would be, say), closed, and opened again with the
    // button: where it was moved to.
    juce::ChildProcess move;
    ASSERT_TRUE (move.start (juce::StringArray { "xdotool", "windowmove", juce::String (stageWindow()), "40", "60" }));
    ASSERT_TRUE (move.waitForProcessToFinish (5000));
    ASSERT_TRUE (
        eventually ([&] { return screen.rootBounds (stageWindow()).getPosition() == juce::Point<int> (40, 60); }, 3s));
    const auto where = screen.rootBounds (stageWindow());
    ASSERT_TRUE (clickAt (stageViewButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return stageWindow() == 0; }, 3s));
    ASSERT_TRUE (clickAt (stageViewButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return stageWindow() != 0; }, 5s));
    EXPECT_EQ (screen.rootBounds (stageWindow()), where);
}
