/*
 * Drives PlayerState, the transport state of a simulated playback host, through commands on one
 * four-song show that has one missing song and three hot cues. Each table row loads a fresh player
 * and runs a lambda of commands. It then compares the transport, the current cue, the next cue,
 * the position and the flags of the last advance with the row. Further tests cover the single
 * armed marker loop, what loading and unloading reset, the one-shot report of a refused missing
 * song, and frame-based time text. Positions are given in milliseconds, while the document stores
 * marker positions in seconds.
 */
#include "PlayerState.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using Transport = PlayerState::Transport;
using Loop = PlayerState::Loop;

// Markers are numbered from 0 in the order given and named M0, M1 and so on, so 0 and 20000 ms
// become index 0 at 0.0 s and index 1 at 20.0 s.
ShowDocument::Song song (const char* name, juce::int64 lengthMs, std::initializer_list<double> markerPositions)
{
    ShowDocument::Song result;
    result.name = name;
    // The length stays in milliseconds, unlike the marker positions below.
    result.lengthMs = lengthMs;

    // The tables here speak the player's milliseconds; the document holds seconds.
    for (auto position : markerPositions)
        result.markers.push_back (
            { (int) result.markers.size(), position / 1000.0, "M" + juce::String (result.markers.size()) });

    return result;
}

/** Four songs: A (100 s, markers at 0, 20, 50, 80 s), B (60 s, markers at 0 and 30 s), C with
    its media missing, D (50 s, its last marker at 45 s); hot cues without and with targets. */
ShowDocument smallShow()
{
    ShowDocument show;
    show.name = "Small";
    show.songs = { song ("A", 100000, { 0, 20000, 50000, 80000 }), song ("B", 60000, { 0, 30000 }),
        song ("C", 40000, { 0 }), song ("D", 50000, { 0, 45000 }) };
    // Cue 2 cannot play; the cases for previous, for next and for the refusal report depend on
    // that.
    show.songs[2].fileMissing = true;
    // Hot cues read as name, colour, target cue and target marker. Go B targets cue 1 with marker
    // -1 and starts it at 0; B Verse targets marker 1 of B, at 30 s.
    show.hotCues = { { "Lights", "ffff3333" }, { "Go B", "ff3366ff", 1, -1 }, { "B Verse", "ff33cc66", 1, 1 } };
    return show;
}

// Current is -1 until something has played. Next may equal the song count, 4, once the last song
// has been played.
struct Expected
{
    Transport transport;
    int current;
    int next;
    juce::int64 position;
};

// The advance field defaults to no wrap and no end, so a row whose steps return none leaves it
// out.
struct Case
{
    const char* name;
    std::function<PlayerState::Advance (PlayerState&)> steps; // the last advance's result
    Expected expected;
    PlayerState::Advance advance = {};
};

// Returned by steps that end on a command rather than an advance, so the wrapped and ended checks
// compare against false.
const PlayerState::Advance none {};
} // namespace

TEST (PlayerState, CarriesOutCommandsLikeAPlaybackHost)
{
    const Case cases[] = {
        { "a new show plays nothing", [] (PlayerState&) { return none; }, { Transport::stopped, -1, 0, 0 } },
        { "play with nothing played starts the next cue",
            [] (PlayerState& p)
            {
                p.play();
                return none;
            },
            { Transport::playing, 0, 1, 0 } },
        { "play starts the next cue where the transport was put",
            [] (PlayerState& p)
            {
                // A cue and a position set while stopped both carry into what play starts.
                p.setNextCue (1);
                p.setPosition (12000);
                p.play();
                return none;
            },
            { Transport::playing, 1, 2, 12000 } },
        { "pause holds the position",
            [] (PlayerState& p)
            {
                p.play();
                p.advance (1500);
                p.pause();
                // The advance made while paused moves nothing and reports neither a wrap nor an
                // end.
                return p.advance (1000);
            },
            { Transport::paused, 0, 1, 1500 } },
        { "play resumes a paused song",
            [] (PlayerState& p)
            {
                p.play();
                p.advance (1500);
                p.pause();
                p.play();
                return p.advance (500);
            },
            { Transport::playing, 0, 1, 2000 } },
        { "stop returns to the start and keeps the song",
            [] (PlayerState& p)
            {
                p.play();
                p.advance (1500);
                // Stop rewinds to 0 but keeps current cue 0 and next cue 1.
                p.stop();
                return none;
            },
            { Transport::stopped, 0, 1, 0 } },
        { "play after stop starts the current song again",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                p.stop();
                // With a current song, play restarts it rather than taking next cue 2.
                p.play();
                return none;
            },
            { Transport::playing, 1, 2, 0 } },
        { "play next plays the next cue and moves next on",
            [] (PlayerState& p)
            {
                p.playNext();
                // The first call plays cue 0 and the second plays cue 1, leaving next at 2.
                p.playNext();
                return none;
            },
            { Transport::playing, 1, 2, 0 } },
        { "play next plays the chosen next cue",
            [] (PlayerState& p)
            {
                p.playNext();
                p.setNextCue (3);
                p.playNext();
                return none;
            },
            { Transport::playing, 3, 4, 0 } },
        { "after the last song there is no next cue to play",
            [] (PlayerState& p)
            {
                p.fireCue (3);
                p.advance (1000);
                // Next is 4, one past the last cue, so nothing starts and the position stays at
                // 1000.
                p.playNext();
                return none;
            },
            { Transport::playing, 3, 4, 1000 } },
        { "play previous plays the song before",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                p.playPrevious();
                return none;
            },
            { Transport::playing, 0, 1, 0 } },
        { "play previous onto a song with its media missing does nothing",
            [] (PlayerState& p)
            {
                p.fireCue (3);
                p.advance (800);
                // The song before D is the missing cue 2, so D keeps playing at 800 ms.
                p.playPrevious();
                return none;
            },
            { Transport::playing, 3, 4, 800 } },
        { "play previous on the first song starts it again",
            [] (PlayerState& p)
            {
                p.fireCue (0);
                p.advance (5000);
                // Cue 0 has no song before it, so it restarts from 0.
                p.playPrevious();
                return none;
            },
            { Transport::playing, 0, 1, 0 } },
        { "play previous with nothing played does nothing",
            [] (PlayerState& p)
            {
                p.playPrevious();
                return none;
            },
            { Transport::stopped, -1, 0, 0 } },
        { "the next cue stays within the show at both ends",
            [] (PlayerState& p)
            {
                p.setNextCue (2);
                // -1 and 4 lie outside cues 0 to 3 and are refused, not clamped: clamping would
                // give 0 or 3, not the 2 expected.
                p.setNextCue (-1);
                p.setNextCue (4);
                return none;
            },
            { Transport::stopped, -1, 2, 0 } },
        { "a song with its media missing does not play",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                // fireCue (2) is refused. setNextCue (2) is accepted, but playNext then refuses
                // the missing song, so B keeps playing and next stays at 2.
                p.fireCue (2);
                p.setNextCue (2);
                p.playNext();
                return none;
            },
            { Transport::playing, 1, 2, 0 } },
        { "firing a marker jumps within the playing song",
            [] (PlayerState& p)
            {
                p.fireCue (0);
                p.setNextCue (3);
                // Marker 2 of A is at 50 s. A jump inside the playing song leaves the chosen next
                // cue 3 untouched.
                p.fireMarker (0, 2);
                return none;
            },
            { Transport::playing, 0, 3, 50000 } },
        { "firing a marker of another song plays that song from it",
            [] (PlayerState& p)
            {
                p.fireCue (0);
                // Marker 1 of B is at 30 s, and next follows the new current cue to 2.
                p.fireMarker (1, 1);
                return none;
            },
            { Transport::playing, 1, 2, 30000 } },
        { "firing a marker that does not exist does nothing",
            [] (PlayerState& p)
            {
                // B holds only markers 0 and 1, and there is no cue 9.
                p.fireMarker (1, 7);
                p.fireMarker (9, 0);
                return none;
            },
            { Transport::stopped, -1, 0, 0 } },
        { "a position beyond the song stops at its end",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                // The position is far past B's end and is clamped to its 60000 ms length.
                p.setPosition (1.23457e+06);
                return none;
            },
            { Transport::playing, 1, 2, 60000 } },
        { "a negative position is the start",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                p.advance (700);
                p.setPosition (-5);
                return none;
            },
            { Transport::playing, 1, 2, 0 } },
        { "a song that plays to its end stops there",
            [] (PlayerState& p)
            {
                p.fireCue (1);
                // 59000 + 1500 runs past B's 60000 ms end. The player stops, rewinds to 0, keeps
                // cue 1 and reports ended.
                p.advance (59000);
                return p.advance (1500);
            },
            { Transport::stopped, 1, 2, 0 }, { false, true } },
        { "a loop turns back at the next marker",
            [] (PlayerState& p)
            {
                // The loop spans marker 2 at 50 s to marker 3 at 80 s. 50000 + 29900 = 79900, and
                // 300 more overshoots 80000 by 200, so play resumes at 50200 and the advance
                // reports wrapped.
                p.setMarkerLoop (0, 2, true);
                p.fireMarker (0, 2);
                p.advance (29900);
                return p.advance (300);
            },
            { Transport::playing, 0, 1, 50200 }, { true, false } },
        { "a loop on the last marker turns back at the song's end",
            [] (PlayerState& p)
            {
                // D's armed marker is its last, at 45 s, so the loop ends at the 50 s song end.
                // 49900 + 300 overshoots by 200 and lands at 45200.
                p.setMarkerLoop (3, 1, true);
                p.fireCue (3);
                p.setPosition (49900);
                return p.advance (300);
            },
            { Transport::playing, 3, 4, 45200 }, { true, false } },
        { "a loop catches a song that plays into it",
            [] (PlayerState& p)
            {
                // The loop spans 20 s to 50 s. From 19000, one advance of 32000 enters and leaves
                // it, reaching 51000, and the 1000 past the end folds back to 21000.
                p.setMarkerLoop (0, 1, true);
                p.fireCue (0);
                p.advance (19000);
                return p.advance (32000);
            },
            { Transport::playing, 0, 1, 21000 }, { true, false } },
        { "a position moved past the loop plays on",
            [] (PlayerState& p)
            {
                p.setMarkerLoop (0, 2, true);
                p.fireCue (0);
                // 85000 already lies past the loop's 80000 end, so advancing does not turn back.
                p.setPosition (85000);
                return p.advance (1000);
            },
            { Transport::playing, 0, 1, 86000 } },
        { "a disarmed loop plays through",
            [] (PlayerState& p)
            {
                p.setMarkerLoop (0, 2, true);
                p.setMarkerLoop (0, 2, false);
                p.fireCue (0);
                p.setPosition (79900);
                return p.advance (300);
            },
            { Transport::playing, 0, 1, 80200 } },
        { "a loop holds only its own song",
            [] (PlayerState& p)
            {
                // The armed loop belongs to B, so A crossing its own marker at 20000 ms does not
                // wrap.
                p.setMarkerLoop (1, 0, true);
                p.fireCue (0);
                p.setPosition (19900);
                return p.advance (300);
            },
            { Transport::playing, 0, 1, 20200 } },
        { "a hot cue without a target leaves the transport alone",
            [] (PlayerState& p)
            {
                p.fireCue (3);
                // The player stays on D at 0.
                p.fireHotCue ("Lights");
                return none;
            },
            { Transport::playing, 3, 4, 0 } },
        { "a hot cue fires its song",
            [] (PlayerState& p)
            {
                p.fireHotCue ("Go B");
                return none;
            },
            { Transport::playing, 1, 2, 0 } },
        { "a hot cue fires its marker",
            [] (PlayerState& p)
            {
                p.fireHotCue ("B Verse");
                return none;
            },
            { Transport::playing, 1, 2, 30000 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets its own player and show under id 7, so no state carries from one row to
        // the next.
        PlayerState player;
        player.loadShow (smallShow(), 7);
        auto advanced = c.steps (player);

        EXPECT_EQ (PlayerState::transportName (player.getTransport()),
            PlayerState::transportName (c.expected.transport));
        EXPECT_EQ (player.getCurrentCue(), c.expected.current);
        EXPECT_EQ (player.getNextCue(), c.expected.next);
        EXPECT_EQ (player.getPositionMs(), c.expected.position);
        EXPECT_EQ (advanced.wrapped, c.advance.wrapped);
        EXPECT_EQ (advanced.ended, c.advance.ended);
    }
}

TEST (PlayerState, OneMarkerLoopsAtATime)
{
    // A Loop reads as song cue, marker number and enabled. Each row starts from a freshly loaded
    // show with no armed marker.
    const struct
    {
        const char* name;
        std::function<void (PlayerState&)> steps;
        Loop expected;
    } cases[] = {
        { "arming a marker", [] (PlayerState& p) { p.setMarkerLoop (1, 1, true); }, { 1, 1, true } },
        { "arming another marker moves the loop",
            [] (PlayerState& p)
            {
                p.setMarkerLoop (1, 1, true);
                // Arming a second marker moves the single loop and drops the first.
                p.setMarkerLoop (0, 3, true);
            },
            { 0, 3, true } },
        { "disarming the looping marker",
            [] (PlayerState& p)
            {
                p.setMarkerLoop (1, 1, true);
                // Disarming keeps the loop's song and marker and clears only enabled.
                p.setMarkerLoop (1, 1, false);
            },
            { 1, 1, false } },
        { "disarming another marker leaves the loop",
            [] (PlayerState& p)
            {
                p.setMarkerLoop (1, 1, true);
                // A disarm for a marker that is not the looping one is ignored.
                p.setMarkerLoop (0, 1, false);
            },
            { 1, 1, true } },
        { "a marker that does not exist",
            [] (PlayerState& p)
            {
                // B has no marker 5 and there is no cue -1, so both are ignored and the loop stays
                // at -1, -1, false.
                p.setMarkerLoop (1, 5, true);
                p.setMarkerLoop (-1, 0, true);
            },
            { -1, -1, false } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerState player;
        player.loadShow (smallShow(), 1);
        c.steps (player);
        // Loop is only compared with ==, so its fields are streamed to show them when a row fails.
        EXPECT_TRUE (player.getLoop() == c.expected)
            << player.getLoop().songCue << " " << player.getLoop().markerNum << " " << player.getLoop().enabled;
    }
}

TEST (PlayerState, LoadingAndUnloadingStartAfresh)
{
    auto show = smallShow();
    // Arms B's marker 1 in the document, so loading takes it up as the player's loop.
    show.songs[1].markers[1].loopActive = true;

    PlayerState player;
    player.loadShow (show, 3);
    EXPECT_EQ (player.getShowId(), 3);
    EXPECT_TRUE (player.getLoop() == (Loop { 1, 1, true }));

    // Before anything plays the transport spans the next cue's song.
    EXPECT_EQ (player.getMaxPositionMs(), 100000);
    player.setNextCue (3);
    EXPECT_EQ (player.getMaxPositionMs(), 50000);
    // Once B plays, the span becomes B's 60000 ms.
    player.fireCue (1);
    player.advance (2000);
    EXPECT_EQ (player.getMaxPositionMs(), 60000);

    // Loading a new show resets the cues, the position and the loop; this document arms no marker.
    player.loadShow (smallShow(), 4);
    EXPECT_EQ (player.getShowId(), 4);
    EXPECT_EQ (player.getCurrentCue(), -1);
    EXPECT_EQ (player.getNextCue(), 0);
    EXPECT_EQ (player.getPositionMs(), 0);
    EXPECT_TRUE (player.getLoop() == Loop {});

    // With no show loaded the id is -1 and the span is 0.
    player.unloadShow();
    EXPECT_EQ (player.getShowId(), -1);
    EXPECT_EQ (player.getMaxPositionMs(), 0);

    // Without a show every command is refused.
    EXPECT_FALSE (player.play());
    EXPECT_FALSE (player.fireCue (0));
    EXPECT_FALSE (player.setNextCue (0));
    EXPECT_FALSE (player.fireHotCue ("Lights"));
}

TEST (PlayerState, ReportsWhichMissingSongItRefused)
{
    PlayerState player;
    player.loadShow (smallShow(), 1);
    // Firing the missing cue 2 records 2, and taking the record clears it to -1.
    player.fireCue (2);
    EXPECT_EQ (player.takeMissingMediaRefusal(), 2);
    EXPECT_EQ (player.takeMissingMediaRefusal(), -1);

    // Cue 9 does not exist, and that is not counted as a missing-media refusal.
    player.fireCue (9);
    EXPECT_EQ (player.takeMissingMediaRefusal(), -1);
}

TEST (PlayerState, FormatsTimeAsFramesAtThirtyPerSecond)
{
    // Frames are whole thirtieths of a second, rounded down. 34 ms is 1.02 frames, so 1; 999 ms is
    // 29.97, so 29. 3723500 ms is 1 h 2 min 3.5 s, and 0.5 s is 15 frames. Hours widen past two
    // digits at 100 h, and a negative time shows as zero.
    const std::pair<juce::int64, const char*> cases[] = {
        { 0, "00:00:00:00" },
        { 33, "00:00:00:00" },
        { 34, "00:00:00:01" },
        { 999, "00:00:00:29" },
        { 1000, "00:00:01:00" },
        { 59999, "00:00:59:29" },
        { 3723500, "01:02:03:15" },
        { 360000000, "100:00:00:00" },
        { -500, "00:00:00:00" },
    };

    for (auto& [ms, expected] : cases)
        EXPECT_EQ (PlayerState::formatTime (ms), expected) << ms;
}
