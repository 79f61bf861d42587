/*
 * Checks ShowState's cue and song texts, what applyCueState reports and adopts from the host, and
 * how the pending next-cue confirmation and session fields are reset. Each test builds its own
 * copy of the same three-song state, so no case depends on another's leftovers.
 */
#include "show/ShowState.h"

#include <gtest/gtest.h>

namespace
{
// The songs carry first values 10 to 12 but sit at positions 0 to 2, and the expected texts show
// that a cue number picks a song by its position in the list.
ShowState threeSongs()
{
    ShowState state;
    state.songs = { { 10, "Intro" }, { 11, "Verse" }, { 12, "Chorus" } };
    return state;
}
} // namespace

TEST (ShowState, CueTextsForCuesInAndOutsideTheSongList)
{
    const auto state = threeSongs();
    // Cue -1 and cue 3, one past the last song, both give the dash; in-range cues read as the
    // number, a dash and the song's name.
    const std::pair<int, const char*> cases[] = { { 0, "0 - Intro" }, { 2, "2 - Chorus" }, { -1, "-" }, { 3, "-" } };

    for (auto [cue, text] : cases)
        EXPECT_EQ (state.cueText (cue), text) << cue;

    EXPECT_EQ (state.songName (1), "Verse");
    EXPECT_EQ (state.songName (3), "");
}

TEST (ShowState, ACueStateSaysWhatChangedAndTakesTheHostsNextCue)
{
    struct Case
    {
        int current, next;
        ShowState::CueChange change;
    };

    // From current 0, next 1.
    const Case cases[] = {
        { 0, 1, { false, false, 0 } }, { 1, 2, { true, true, 0 } }, { 0, 2, { false, true, 0 } },
        { 5, 1, { true, false, 0 } }, // a cue beyond the list still counts; its texts are empty
    };

    // Every case starts from current 0 and next 1, so the first flag tells whether the current cue
    // moved and the second whether the next did: {1, 2} moves both, {5, 1} only the current one;
    // the third field is 0 throughout.
    for (const auto& c : cases)
    {
        auto state = threeSongs();
        state.currentCue = 0;
        state.setNextCue (1);

        EXPECT_EQ (state.applyCueState (c.current, c.next, 1000), c.change) << c.current << " " << c.next;
        EXPECT_EQ (state.currentCue, c.current);
        EXPECT_EQ (state.nextCue, c.next);
        // hostNextCue takes the host's value even in the first case, where it equals the next cue
        // already set.
        EXPECT_EQ (state.hostNextCue, c.next);
        EXPECT_EQ (state.currentCueName, state.songName (c.current));
        EXPECT_EQ (state.nextCueName, state.songName (c.next));
    }
}

// Whether the confirmation settles depends on the host naming the cue that was sent: 2 sent and
// host names 1 gives notTaken, 2 sent and host names 2 gives settled.
TEST (ShowState, TheOperatorsChoiceIsSettledWhenTheHostNamesItAndForgottenWithTheSession)
{
    auto state = threeSongs();
    state.nextCueConfirmation.sent (2, 1000);
    state.applyCueState (0, 1, 1100);
    EXPECT_EQ (state.nextCueConfirmation.getState (1100), NextCueConfirmation::State::notTaken);

    state.nextCueConfirmation.sent (2, 2000);
    state.applyCueState (0, 2, 2100);
    EXPECT_EQ (state.nextCueConfirmation.getState (2100), NextCueConfirmation::State::settled);

    state.nextCueConfirmation.sent (1, 3000);
    state.hostName = "Stage";
    // clearSession drops the songs, show id and host name along with the pending choice, so the
    // choice sent at 3000 reads settled and the header falls back to the bare status text.
    state.clearSession();
    EXPECT_EQ (state.nextCueConfirmation.getState (3000), NextCueConfirmation::State::settled);
    EXPECT_EQ (state.songCount(), 0);
    EXPECT_EQ (state.showId, -1);
    EXPECT_EQ (state.hostName, "");
    EXPECT_EQ (state.headerText ("Connected"), "Connected");
}
