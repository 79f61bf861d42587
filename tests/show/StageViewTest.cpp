/*
 * Checks StageView's pure helpers: the layout for a window size, the colour of the time for each
 * urgency, and changedAreas, which names the boxes to repaint when the shown facts change. Every
 * check works on computed rectangles and colours, so no window is created.
 */
#include "show/StageView.h"
#include "lookandfeel/Palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Read from metres away at any window size: the time left at least a fifth of the height, no
// text smaller than a sixteenth, every text inside the view and none over another.
TEST (StageView, ItsTextsScaleWithItsWindow)
{
    // The sizes run from wide screens to a portrait 800 by 1280 and a tiny 160 by 160, so each
    // rule must hold at any aspect ratio.
    const juce::Point<int> sizes[] = { { 960, 540 }, { 1366, 768 }, { 1920, 1080 }, { 2560, 1600 }, { 800, 1280 },
        { 320, 240 }, { 160, 160 } };

    for (auto size : sizes)
    {
        SCOPED_TRACE (size.toString());
        const auto w = size.getX(), h = size.getY();
        const auto layout = StageView::computeLayout (w, h);

        // At 1080 high the time must be at least 216 px tall and each other text at least 67.5;
        // the 0.01 allows for float rounding right at that limit.
        EXPECT_GE (layout.timeHeight, h / 5.0f);

        for (auto letters : { layout.placeHeight, layout.songHeight, layout.nextHeight, layout.bannerHeight })
            EXPECT_GE (letters, h / 16.0f - 0.01f);

        EXPECT_GT (layout.timeHeight, layout.songHeight);
        EXPECT_GT (layout.songHeight, layout.nextHeight);

        const juce::Rectangle<int> view { w, h };
        // The motion box has no height rule but must still lie inside the view and clear of every
        // other text. The banner is checked apart and only has to stay off the time.
        const juce::Rectangle<int> texts[] = { layout.place, layout.motion, layout.song, layout.timeLeft, layout.next };

        for (auto& a : texts)
        {
            EXPECT_TRUE (view.contains (a)) << a.toString();

            for (auto& b : texts)
            {
                // Comparing addresses skips a box against itself, which would always intersect.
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

// A counting clock repaints only the time's box; a box left out would keep an old text on screen.
TEST (StageView, OnlyWhatChangedIsPaintedAgain)
{
    const auto layout = StageView::computeLayout (960, 540);
    const juce::Rectangle<int> whole { 960, 540 };

    StageFacts shown;
    shown.song = "2 - Song 2";
    shown.timeLeft = "1:30";
    shown.next = "Next: 3 - Song 3";
    shown.place = "Song 3 of 5";
    shown.motion = "Playing";

    using Change = std::function<void (StageFacts&)>;
    // Both the number of rectangles and their presence are checked, so a repaint of an extra box
    // fails as well as a missing one.
    const struct
    {
        const char* what;
        Change change;
        std::vector<juce::Rectangle<int>> areas;
    } cases[] = {
        { "nothing", [] (StageFacts&) {}, {} },
        { "the time counts", [] (StageFacts& f) { f.timeLeft = "1:29"; }, { layout.timeLeft } },
        { "amber, same text", [] (StageFacts& f) { f.urgency = StageFacts::Urgency::warning; }, { layout.timeLeft } },
        { "paused", [] (StageFacts& f) { f.motion = "Paused"; }, { layout.motion } },
        { "the next song",
            [] (StageFacts& f)
            {
                // Moving to the next song changes four texts but not the motion, so the motion's
                // box stays out of the list.
                f.song = "3 - Song 3";
                f.next = "Next: 4 - Song 4";
                f.place = "Song 4 of 5";
                f.timeLeft = "4:00";
            },
            { layout.place, layout.song, layout.timeLeft, layout.next } },
        { "the host falls silent",
            [] (StageFacts& f)
            {
                // Dimming changes how the whole view is drawn, so the single expected area is the
                // whole view.
                f.dimmed = true;
                f.banner = "No reply from host for 2 s";
            },
            { whole } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto next = shown;
        c.change (next);
        const auto areas = StageView::changedAreas (shown, next, layout, whole);
        EXPECT_EQ (areas.getNumRectangles(), (int) c.areas.size());

        for (auto& area : c.areas)
        {
            EXPECT_TRUE (areas.containsRectangle (area)) << area.toString();
        }
    }

    // The banner's count goes on under a silence: the banner is the whole view's business.
    auto silent = shown;
    // Only the banner's text differs between silent and later; both are dimmed.
    silent.dimmed = true;
    silent.banner = "No reply from host for 2 s";
    auto later = silent;
    later.banner = "No reply from host for 3 s";
    EXPECT_TRUE (StageView::changedAreas (silent, later, layout, whole).containsRectangle (whole));
}
