// The stage view on the screens of real stage laptops (1366 x 768 with a window manager's work
// area, a 200 % display): opened with V, then full screen with F11 on its monitor; its texts
// judged against the program's own drawing of the texts expected, at the display's scale.

#include "app/StageViewWindow.h"
#include "show/StageView.h"

#include "support/ScreenFixture.h"

namespace
{
class StageScreens : public ScreenSizes
{
protected:
    unsigned long stageWindow()
    {
        const auto windows = screen->topLevels (program->getPid(), StageViewWindow::title);
        return windows.empty() ? 0 : windows.front();
    }

    /** The share of the text boxes' pixels that differ plainly from the view drawn here. */
    double differenceFrom (const StageFacts& expected)
    {
        const auto bounds = screen->rootBounds (stageWindow());

        if (bounds.isEmpty())
            return 1.0;

        const auto factor = (float) scale();
        StageView drawn;
        drawn.setSize (juce::roundToInt (bounds.getWidth() / factor), juce::roundToInt (bounds.getHeight() / factor));
        drawn.setFacts (expected);
        const auto wanted = drawn.createComponentSnapshot (drawn.getLocalBounds(), true, factor);
        const auto seen = screen->capture (bounds);
        const auto layout = StageView::computeLayout (drawn.getWidth(), drawn.getHeight());

        int differing = 0, total = 0;

        for (auto box : { layout.place, layout.song, layout.timeLeft, layout.next })
        {
            const auto physical = (box.toFloat() * factor)
                                      .toNearestInt()
                                      .getIntersection ({ juce::jmin (wanted.getWidth(), seen.getWidth()),
                                          juce::jmin (wanted.getHeight(), seen.getHeight()) });

            for (int y = physical.getY(); y < physical.getBottom(); y += 2)
                for (int x = physical.getX(); x < physical.getRight(); x += 2)
                {
                    ++total;
                    differing +=
                        std::abs (wanted.getPixelAt (x, y).getBrightness() - seen.getPixelAt (x, y).getBrightness())
                            > 0.25f
                        ? 1
                        : 0;
                }
        }

        return total > 0 ? (double) differing / total : 1.0;
    }
};
} // namespace

TEST_P (StageScreens, TheStageViewReadsTheSameInItsWindowAndFullScreen)
{
    connect();
    ASSERT_TRUE (clickAt (showLayout.header)); // the keys go to the program's window
    ASSERT_TRUE (XScreen::pressKey ("v"));
    ASSERT_TRUE (eventually ([&] { return stageWindow() != 0 && ! screen->rootBounds (stageWindow()).isEmpty(); }, 5s));

    ASSERT_TRUE (simulator->writeLine ("{\"RCType\": 101, \"props\": {\"currentcue\": 2, \"nextcue\": 3}}"));
    ASSERT_TRUE (simulator->writeLine (
        "{\"RCType\": 102, \"props\": {\"maxpos\": 240, \"pos\": 150, \"time\": \"00:02:30:00\"}}"));

    StageFacts expected;
    expected.song = "2 - Paper Hearts";
    expected.timeLeft = "1:30";
    expected.next = "Next: 3 - Static Bloom";
    expected.place = "Song 3 of 14";
    EXPECT_TRUE (eventually ([&] { return differenceFrom (expected) < 0.003; }, 5s)) << differenceFrom (expected);
    EXPECT_TRUE (
        juce::Rectangle<int> (GetParam().width, GetParam().height).contains (screen->rootBounds (stageWindow())))
        << "on the screen: " << screen->rootBounds (stageWindow()).toString();

    // F11 in its window: its whole monitor, the texts as large as that allows.
    ASSERT_TRUE (XScreen::click (screen->rootBounds (stageWindow()).getCentre()));
    ASSERT_TRUE (XScreen::pressKey ("F11"));
    EXPECT_TRUE (eventually (
        [&] {
            return within (screen->rootBounds (stageWindow()), { GetParam().width, GetParam().height }, 1);
        },
        5s))
        << screen->rootBounds (stageWindow()).toString();
    EXPECT_TRUE (eventually ([&] { return differenceFrom (expected) < 0.003; }, 5s)) << differenceFrom (expected);
    savePng (
        juce::File (QUENTARO_SCREENSHOT_DIR).getChildFile ("stage-view-" + juce::String (GetParam().name) + ".png"),
        screen->capture ({ 0, 0, GetParam().width, GetParam().height }));
}

INSTANTIATE_TEST_SUITE_P (Laptops, StageScreens,
    testing::Values (Screen { "laptop-1366x768", 1366, 768, 96, "0,27,1366,741", nullptr,
                         WindowScale::fitting (1.0, { 0, 27, 1366, 741 }, 36) },
        Screen { "hidpi-2560x1600-200", 2560, 1600, 192, nullptr, nullptr, 2.0 }),
    [] (const testing::TestParamInfo<Screen>& param)
    { return juce::String (param.param.name).replaceCharacters ("-.", "__").toStdString(); });
