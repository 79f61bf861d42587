/*
 * Checks StageFacts, which turns a ShowState, an optional transport, the motion and the seconds of
 * silence into the texts and urgency the stage view shows. The first test reads its cases from a
 * shared JSON file, table by table, so this code and the page's tests are held to the same
 * answers. The second traces one full state and one with nothing playing.
 */
#include "show/StageFacts.h"

#include <gtest/gtest.h>

namespace
{
/** The cases the page's tests read too: both sides must give the same answers. */
juce::var stageCases (const char* table)
{
    // The file's path comes from the build. A table that is missing or not an array is reported
    // with that path.
    const auto file = juce::File (QUENTARO_STAGE_FACTS_CASES);
    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    EXPECT_TRUE (parsed[table].isArray()) << file.getFullPathName() << " has no table " << table;
    return parsed[table];
}

// A case's transport is a two-element array read into the two Transport fields; any other value, a
// missing one included, means no transport at all.
std::optional<StageFacts::Transport> transportOf (const juce::var& c)
{
    const auto& t = c["transport"];

    if (! t.isArray())
        return std::nullopt;

    return StageFacts::Transport { (int) t[0], (int) t[1] };
}

// The whole case, pretty-printed, is streamed into each failure so the inputs appear next to the
// mismatch.
juce::String why (const juce::var& c)
{
    return juce::JSON::toString (c, true);
}
} // namespace

TEST (StageFacts, TheTimeLeftItsUrgencyThePlaceAndTheBannerAsThePageHasThem)
{
    const auto timeLeftCases = stageCases ("timeLeft");

    for (const auto& c : *timeLeftCases.getArray())
        EXPECT_EQ (StageFacts::timeLeftText (transportOf (c)), c["text"].toString()) << why (c);

    const std::map<juce::String, StageFacts::Urgency> urgencies { { "normal", StageFacts::Urgency::normal },
        { "warning", StageFacts::Urgency::warning }, { "danger", StageFacts::Urgency::danger } };

    const auto urgencyCases = stageCases ("urgency");

    for (const auto& c : *urgencyCases.getArray())
    {
        // The case's two marks go through sane before urgencyOf sees them.
        const StageFacts::Thresholds marks { (int) c["thresholds"][0], (int) c["thresholds"][1] };
        EXPECT_EQ (StageFacts::urgencyOf (transportOf (c), StageFacts::sane (marks)), urgencies.at (c["urgency"]))
            << why (c);
    }

    const auto placeCases = stageCases ("place");

    for (const auto& c : *placeCases.getArray())
        EXPECT_EQ (StageFacts::placeText ((int) c["current"], (int) c["count"]), c["text"].toString()) << why (c);

    // Only the silence in seconds varies between banner cases; the songs, the empty transport and
    // the unknown motion stay fixed.
    ShowState state;
    state.songs = { { 0, "Alpha" }, { 1, "Bravo" } };
    state.currentCue = 0;
    state.nextCue = 1;

    const auto bannerCases = stageCases ("banner");

    for (const auto& c : *bannerCases.getArray())
    {
        const auto facts = StageFacts::of (state, {}, StageFacts::Motion::unknown, (int) c["silentSeconds"], {});
        EXPECT_EQ (facts.dimmed, (bool) c["dimmed"]) << why (c);
        EXPECT_EQ (facts.banner, c["text"].toString()) << why (c);
    }
}

TEST (StageFacts, AShowStateAsTheStageShowsIt)
{
    ShowState state;
    state.songs = { { 0, "Opening" }, { 1, "Ballad" }, { 2, "Real Charlie" }, { 3, "Encore" }, { 4, "Walk-Out" } };
    state.currentCue = 2;
    state.nextCue = 3;

    // Transport {240, 150} leaves 240 - 150 = 90 s, shown as 1:30. Cue 2 is the third of five
    // songs, so the place reads "Song 3 of 5".
    const auto facts = StageFacts::of (state, StageFacts::Transport { 240, 150 }, StageFacts::Motion::playing, 0, {});
    EXPECT_EQ (facts.song, "2 - Real Charlie");
    EXPECT_EQ (facts.timeLeft, "1:30");
    EXPECT_EQ (facts.next, "Next: 3 - Encore");
    EXPECT_EQ (facts.place, "Song 3 of 5");
    EXPECT_EQ (facts.motion, "Playing");
    EXPECT_EQ (facts.urgency, StageFacts::Urgency::normal);
    EXPECT_FALSE (facts.dimmed);

    // Before any song plays, and with a next cue outside the list: the "-" of the cards.
    state.currentCue = -1;
    state.nextCue = 9;
    // With no transport and unknown motion, the time is the dash and the motion text is empty. A
    // current cue of -1 gives no place text at all.
    const auto none = StageFacts::of (state, std::nullopt, StageFacts::Motion::unknown, 0, {});
    EXPECT_EQ (none.song, "-");
    EXPECT_EQ (none.next, "Next: -");
    EXPECT_EQ (none.place, "");
    EXPECT_EQ (none.timeLeft, "-");
    EXPECT_EQ (none.motion, "");
}
