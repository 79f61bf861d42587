#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/**
    Whether the host carried out the operator's commands, as far as its state shows it. UDP
    carries no answer to a command: Play Next, Play Prev and Fire Cue are confirmed by the
    host's cue state naming the cue asked for as the current one; Play by the transport moving,
    Pause and Stop by its standing still (only with a host that sends a transport at all). A
    command whose effect is already the state is confirmed at once.

    A command not confirmed within the larger of answerWithinMs and roundTrips round trips is
    flagged, and stays flagged until the host's state changes (a cue state that differs, or its
    transport starting or stopping) or the operator gives another such command: the operator
    looks, and presses again if need be. Nothing is ever sent again by itself (a second Play
    Next would skip a song).

    Plain logic, message thread; the caller gives the clock (milliseconds of a steady clock,
    differences taken across its wrap).
*/
class CommandConfirmation
{
public:
    enum class Command
    {
        play,
        pause,
        stop,
        playNext,
        playPrev,
        fireCue
    };

    /** What the host's state shows of a command. */
    struct Expectation
    {
        enum class Effect
        {
            currentCue, // the host's current cue becomes `cue`
            moving,     // the transport moves
            still       // the transport stands still
        };

        Effect effect = Effect::currentCue;
        int cue = -1;

        bool operator== (const Expectation& other) const { return effect == other.effect && cue == other.cue; }
    };

    /** The cues as the screen has them when the command is given. */
    struct Cues
    {
        int current = -1, next = 0, songCount = 0;
    };

    /** What would confirm a command (fireCue's cue is `cue`); none where the host's state could
        show nothing of it: no cue to move to, or no transport ever heard. */
    std::optional<Expectation> expectationFor (Command command, const Cues& cues, int cue = -1) const;

    /** The command went to the host: it is watched for (unless its effect is already the state),
        and a flag shown for an earlier one goes. roundTripMs: the latest latency, -1 unknown. */
    void sent (Command command, const Cues& cues, juce::uint32 nowMs, int roundTripMs, int cue = -1);

    /** The host's cue state arrived. Only one that differs from the last takes a flag away: a
        host that repeats its state every second says nothing new by it. */
    void cueStateArrived (int current, int next);

    /** The host's transport arrived. */
    void transportArrived (int position, const juce::String& time, juce::uint32 nowMs);

    /** Time passes; returns true when the flag came or went. */
    bool tick (juce::uint32 nowMs);

    /** How long until a tick may change something (a command's time-out, the transport found
        standing still under a flag); none when nothing waits. */
    std::optional<juce::uint32> nextChangeInMs (juce::uint32 nowMs) const;

    bool isFlagged() const noexcept { return flagged; }

    /** Whether to ask the host for its state now (a connection request, which a paired host
        answers with its show and cue state): once a watched command is judged, confirmed or
        not (a duplicated command, or cue states that crossed on the way, leave the screen
        behind a host that says each thing once), and every askEveryMs while a flag stands (a
        cue state lost on the way is then not taken for a command the host never carried out).
        Records the ask. */
    bool askHostNow (juce::uint32 nowMs);

    static constexpr juce::uint32 askEveryMs = 2000;

    /** Whether the transport moved lately (within stillAfterMs). */
    bool isMoving (juce::uint32 nowMs) const;

    /** A new show, or a connection that ends: nothing is watched, no transport is known. */
    void reset();

    /** The Now Playing card's title. */
    static juce::String titleFor (bool flagged);

    static constexpr juce::uint32 answerWithinMs = 1000;
    static constexpr int roundTrips = 4;

    /** A transport that has not moved for this long stands still: a playing host sends one ten
        times a second, and at a fifth lost each way four in a row are lost one time in 600. */
    static constexpr juce::uint32 stillAfterMs = 500;

    static constexpr size_t maxWatched = 16;

private:
    struct Watched
    {
        Expectation expected;
        juce::uint32 sentMs = 0, waitMs = 0;
        bool confirmed = false;
    };

    bool isConfirmedAtDeadline (const Watched& watched, juce::uint32 nowMs) const;

    std::vector<Watched> watched;
    bool flagged = false, flaggedWhileMoving = false;
    std::optional<std::pair<int, int>> lastCueState; // current and next, as the host last said them
    std::optional<juce::uint32> askedMs;             // when the host's state was last asked for under the flag
    bool askAfterJudging = false;                    // a watched command was judged: ask once

    // The transport as heard: its last position and time text, and when it last moved.
    bool transportHeard = false, everMoved = false;
    int lastPosition = 0;
    juce::String lastTime;
    juce::uint32 lastMoveMs = 0, lastTransportMs = 0;
};
