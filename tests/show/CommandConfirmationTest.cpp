// Whether the host's state confirms the operator's commands, and when a command is flagged as
// not confirmed: plain logic with the test's clock, one timeline a case.

#include "show/CommandConfirmation.h"

#include <gtest/gtest.h>

namespace
{
using Command = CommandConfirmation::Command;

/** One step of a timeline: at a time, the operator gives a command, the host's cue state or
    transport arrives, or time passes; then the flag is checked (unless `flagged` is -1). */
struct Step
{
    // The loop in the test below replays each kind against one CommandConfirmation. A tick step
    // adds no event and exists only to carry a flag check at a chosen time, since tick (now) runs
    // after every step of every kind.
    enum Kind
    {
        give,     // the command `command` (fireCue's cue: `value`)
        cue,      // the host's cue state names `value` as current (and the one after as next)
        playing,  // the host sends a moving transport every 100 ms from here until `value` ms
        standing, // the host sends a transport that has not moved
        tick
    };

    // An offset from the timeline's start, not a clock reading: the loop adds it to a start just
    // below the 32-bit wrap.
    juce::uint32 atMs;
    Kind kind;
    // Three-valued: -1 skips the check, 0 expects no flag, 1 expects the flag; tickAt always gives
    // 0 or 1.
    int flagged = -1;
    // Its meaning depends on the kind: the cue asked for by fireCue (-1 when none), the current
    // cue for a cue step, or the end time in ms for a playing step.
    int value = 0;
    Command command = Command::play;
};

// One case: its steps run on a fresh CommandConfirmation, and `what` heads every failure message.
struct Timeline
{
    const char* what;
    std::vector<Step> steps;
    // Passed to sent with each command. The slow-network case uses 400 and is flagged at 1600,
    // where the 10 ms cases are flagged at 1000.
    int roundTripMs = 10;
    // When false, no transport is sent before the steps, and the case expects Play, Pause and Stop
    // never to be flagged.
    bool transportHeard = true;
};

Step give (juce::uint32 at, Command command, int flagged = -1, int cue = -1)
{
    // The aggregate order is atMs, kind, flagged, value, command, so the fireCue cue lands in
    // value.
    return { at, Step::give, flagged, cue, command };
}

Step tickAt (juce::uint32 at, bool flagged)
{
    // A tick always checks, so the bool becomes 0 or 1, never -1.
    return { at, Step::tick, flagged ? 1 : 0 };
}
Step cueAt (juce::uint32 at, int current, int flagged = -1)
{
    return { at, Step::cue, flagged, current };
}
Step playingFrom (juce::uint32 at, juce::uint32 until)
{
    // Kept as one step here; the loop below expands it into a transport every 100 ms.
    return { at, Step::playing, -1, (int) until };
}
Step standingAt (juce::uint32 at)
{
    return { at, Step::standing };
}
} // namespace

TEST (CommandConfirmation, CommandsAreConfirmedByTheHostsStateOrFlaggedAfterTheirTime)
{
    const Timeline timelines[] = {
        { "Play Next, confirmed by the cue state naming the next cue",
            { give (0, Command::playNext), cueAt (300, 2), tickAt (1000, false), tickAt (5000, false) } },
        { "Play Next lost: flagged after a second, until the host's next cue state",
            { give (0, Command::playNext), tickAt (999, false), tickAt (1000, true), tickAt (9000, true),
                cueAt (9001, 1, 0) } },
        { "a host that repeats its state every second: an unchanged repeat leaves the flag, a change takes it",
            { give (0, Command::playNext), cueAt (400, 1, 0), tickAt (1000, true), cueAt (1400, 1, 1),
                cueAt (2400, 1, 1), tickAt (3000, true), cueAt (3400, 3, 0) } },
        { "a slow network: four round trips",
            { give (0, Command::playNext), tickAt (1599, false), tickAt (1600, true) }, 400 },
        { "Play Next that played another cue",
            { give (0, Command::playNext), cueAt (200, 4, 0), tickAt (1000, true) } },
        { "the operator presses again: the flag goes, the new press is watched",
            { give (0, Command::playNext), tickAt (1000, true), give (1500, Command::playNext, 0), cueAt (1600, 2),
                tickAt (2500, false) } },
        { "Play Prev goes back one; before the first song it starts the first again",
            { give (0, Command::playPrev), cueAt (100, 0), tickAt (1100, false), give (2000, Command::playPrev),
                tickAt (4000, false) } },
        { "Fire Cue: the cue asked for; the one playing; one outside the show",
            { give (0, Command::fireCue, -1, 3), cueAt (50, 3), give (100, Command::fireCue, -1, 3),
                give (200, Command::fireCue, -1, 9), tickAt (3000, false) } },
        { "Fire Cue lost", { give (0, Command::fireCue, -1, 4), tickAt (1000, true) } },
        { "Play Next past the last song has nothing to show",
            { cueAt (0, 4), give (10, Command::playNext), tickAt (3000, false) } },
        { "a host that never sent a transport: Play, Pause and Stop cannot be judged",
            { give (0, Command::play), give (10, Command::pause), give (20, Command::stop), tickAt (3000, false) }, 10,
            false },
        { "Play, confirmed by the transport moving",
            { give (0, Command::play), playingFrom (120, 3000), tickAt (3000, false) } },
        { "Play lost: flagged until the transport moves (a second transport after the first)",
            { give (0, Command::play), tickAt (1000, true), playingFrom (4000, 4500), tickAt (4000, true),
                tickAt (4100, false) } },
        { "Play while playing is confirmed at once",
            { playingFrom (0, 1000), give (550, Command::play), tickAt (3000, false) } },
        { "Pause, confirmed by the transport standing still",
            { playingFrom (0, 300), give (300, Command::pause), tickAt (1300, false) } },
        { "Pause lost: flagged while it moves on, gone when it stops",
            { playingFrom (0, 2000), give (300, Command::pause), tickAt (1299, false), tickAt (1300, true),
                tickAt (2399, true), tickAt (2400, false) } },
        { "Pause while standing still is confirmed at once",
            { standingAt (0), give (100, Command::pause), playingFrom (200, 1000), tickAt (1100, false) } },
        { "Stop: the position goes back to its start, then stands",
            { playingFrom (0, 500), give (500, Command::stop), standingAt (560), tickAt (1500, false) } },
        { "a lone transport after a gap (the host's state said again) is no movement",
            { standingAt (0), give (100, Command::play), playingFrom (900, 1000), tickAt (1100, true) } },
        { "a host that keeps sending while paused",
            { playingFrom (0, 400), give (400, Command::pause), standingAt (500), standingAt (600), standingAt (900),
                tickAt (1400, false) } },
    };

    for (const auto& timeline : timelines)
    {
        // Every 100 ms of "playing" is a transport of its own, in time order with the rest.
        std::vector<Step> steps;

        for (const auto& step : timeline.steps)
        {
            if (step.kind != Step::playing)
            {
                steps.push_back (step);
                continue;
            }

            // Runs from atMs up to but not including value: playingFrom (120, 3000) gives 29
            // transports at 120, 220, ... 2920, each without a check.
            for (auto at = step.atMs; at < (juce::uint32) step.value; at += 100)
                steps.push_back ({ at, Step::playing });
        }

        // Stable, so steps at the same time keep their written order. In "Play lost" the transport
        // at 4000 comes before the check at 4000, which still expects the flag; only the transport
        // at 4100 clears it.
        std::stable_sort (steps.begin(), steps.end(), [] (auto& a, auto& b) { return a.atMs < b.atMs; });

        // Near the counter's wrap: differences are taken across it.
        const juce::uint32 start = 0xffffffffu - 1500;
        CommandConfirmation confirmation;
        // Updated at each cue step, so every later give passes the cues the host last reported.
        CommandConfirmation::Cues cues { 1, 2, 5 };
        // The position stays 40 throughout. A moving transport differs from a standing one only in
        // its time text, whose last field counts 1, 2, 3 from `frame`, while standing ones repeat
        // 00.
        int position = 40, frame = 0;

        // Sent 2000 ms before the first step, so the host is known to send transports, but the
        // first one in any timeline comes after a gap.
        if (timeline.transportHeard)
            confirmation.transportArrived (position, "00:00:40:00", start - 2000);

        for (const auto& step : steps)
        {
            // Unsigned addition wraps: atMs 3000 gives 1499, so every timeline longer than 1500 ms
            // crosses zero.
            const auto now = start + step.atMs;

            switch (step.kind)
            {
                // Takes `cues` as they stand before this step, plus the timeline's round trip.
                case Step::give: confirmation.sent (step.command, cues, now, timeline.roundTripMs, step.value); break;

                case Step::cue:
                    cues.current = step.value;
                    // Next is always current + 1 here, both in `cues` and in what is passed on.
                    cues.next = step.value + 1;
                    confirmation.cueStateArrived (step.value, step.value + 1);
                    break;

                case Step::playing:
                    confirmation.transportArrived (position, "00:00:40:" + juce::String (++frame), now);
                    break;

                case Step::standing: confirmation.transportArrived (position, "00:00:40:00", now); break;
                case Step::tick: break;
            }

            // Runs after every step, not just ticks, so an event and the time check at the same
            // moment are both seen before the flag is read.
            confirmation.tick (now);

            if (step.flagged >= 0)
            {
                EXPECT_EQ (confirmation.isFlagged(), step.flagged == 1) << timeline.what << ", at " << step.atMs;
            }
        }
    }
}

// reset is expected to drop both the command sent at 200 and the transport heard at 100. There is
// no flag 4800 ms later, and no expectation for Play because no transport is known.
TEST (CommandConfirmation, ANewShowOrConnectionForgetsWhatWasWatchedAndTheTransport)
{
    CommandConfirmation confirmation;
    const CommandConfirmation::Cues cues { 0, 1, 3 };

    confirmation.transportArrived (5, "a", 100);
    confirmation.sent (Command::playNext, cues, 200, 10);
    confirmation.reset();
    confirmation.tick (5000);
    EXPECT_FALSE (confirmation.isFlagged());
    EXPECT_FALSE (confirmation.expectationFor (Command::play, cues).has_value()) << "no transport known";

    // The header text, with or without the not-confirmed suffix.
    EXPECT_EQ (CommandConfirmation::titleFor (false), "Now Playing");
    EXPECT_EQ (CommandConfirmation::titleFor (true), "Now Playing - not confirmed by host");
}
