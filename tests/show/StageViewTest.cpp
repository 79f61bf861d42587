#include "show/StageView.h"
#include "lookandfeel/Palette.h"

#include <gtest/gtest.h>

// Read from metres away at any window size: the time left at least a fifth of the height, no
// text smaller than a sixteenth, every text inside the view and none over another.
TEST (StageView, ItsTextsScaleWithItsWindow)
{
    const juce::Point<int> sizes[] = { { 960, 540 }, { 1366, 768 }, { 1920, 1080 }, { 2560, 1600 }, { 800, 1280 },
        { 320, 240 }, { 160, 160 } };

    for (auto size : sizes)
    {
        SCOPED_TRACE (size.toString());
        const auto w = size.getX(), h = size.getY();
        const auto layout = StageView::computeLayout (w, h);

        EXPECT_GE (layout.timeHeight, h / 5.0f);

        for (auto letters : { layout.placeHeight, layout.songHeight, layout.nextHeight, layout.bannerHeight })
            EXPECT_GE (letters, h / 16.0f - 0.01f);

        EXPECT_GT (layout.timeHeight, layout.songHeight);
        EXPECT_GT (layout.songHeight, layout.nextHeight);

        const juce::Rectangle<int> view { w, h };
        const juce::Rectangle<int> texts[] = { layout.place, layout.motion, layout.song, layout.timeLeft, layout.next };

        for (auto& a : texts)
        {
            EXPECT_TRUE (view.contains (a)) << a.toString();

            for (auto& b : texts)
            {
                if (&a != &b)
                {
                    EXPECT_FALSE (a.intersects (b)) << a.toString() << " and " << b.toString();
                }
            }
        }

        EXPECT_TRUE (view.contains (layout.banner));
        EXPECT_FALSE (layout.banner.intersects (layout.timeLeft)) << "the time stays readable under the banner";
    }
}

TEST (StageView, TheTimesColourForItsUrgency)
{
    EXPECT_EQ (StageView::timeColour (StageFacts::Urgency::normal), Palette::primaryText);
    EXPECT_EQ (StageView::timeColour (StageFacts::Urgency::warning), Palette::amber);
    EXPECT_EQ (StageView::timeColour (StageFacts::Urgency::danger), Palette::errorRed);
}
