#include "show/CommandConfirmation.h"

std::optional<CommandConfirmation::Expectation> CommandConfirmation::expectationFor (Command command, const Cues& cues,
    int cue) const
{
    using Effect = Expectation::Effect;
    const auto isSong = [&] (int c) { return c >= 0 && c < cues.songCount; };

    switch (command)
    {
        case Command::play:
            if (transportHeard)
                return Expectation { Effect::moving };
            break;

        case Command::pause:
        case Command::stop:
            if (transportHeard)
                return Expectation { Effect::still };
            break;

        case Command::playNext:
            if (isSong (cues.next))
                return Expectation { Effect::currentCue, cues.next };
            break;

        case Command::playPrev:
            // Before the first song, the first starts again.
            if (isSong (cues.current))
                return Expectation { Effect::currentCue, juce::jmax (0, cues.current - 1) };
            break;

        case Command::fireCue:
            if (isSong (cue))
                return Expectation { Effect::currentCue, cue };
            break;
    }

    return std::nullopt;
}

void CommandConfirmation::sent (Command command, const Cues& cues, juce::uint32 nowMs, int roundTripMs, int cue)
{
    // The operator pressed again: a flag for an earlier command has done its work.
    flagged = false;

    const auto expected = expectationFor (command, cues, cue);

    if (! expected.has_value())
        return;

    using Effect = Expectation::Effect;
    const auto alreadyTheState = (expected->effect == Effect::currentCue && cues.current == expected->cue)
        || (expected->effect == Effect::moving && isMoving (nowMs))
        || (expected->effect == Effect::still && ! isMoving (nowMs));

    if (alreadyTheState)
        return;

    const auto waitMs =
        juce::jmax (answerWithinMs, (juce::uint32) juce::jmax (0, roundTripMs) * (juce::uint32) roundTrips);

    if (watched.size() >= maxWatched)
        watched.erase (watched.begin());

    watched.push_back ({ *expected, nowMs, waitMs, false });
}

void CommandConfirmation::cueStateArrived (int current, int next)
{
    for (auto& w : watched)
        if (w.expected.effect == Expectation::Effect::currentCue && w.expected.cue == current)
            w.confirmed = true;

    // The host's state changed: the screen shows it, and the operator can judge. The same state
    // said again changes nothing the operator sees, and takes nothing away.
    const std::pair<int, int> state { current, next };

    if (lastCueState != state)
        flagged = false;

    lastCueState = state;
}

void CommandConfirmation::transportArrived (int position, const juce::String& time, juce::uint32 nowMs)
{
    // Moving is a change from a transport heard shortly before: a lone one after a gap (the
    // host's whole state said again when asked for, or the first after records were lost) may
    // differ from the last heard while the host stands still.
    const auto follows = transportHeard && nowMs - lastTransportMs < stillAfterMs;
    lastTransportMs = nowMs;

    if (follows && (position != lastPosition || time != lastTime))
    {
        everMoved = true;
        lastMoveMs = nowMs;

        for (auto& w : watched)
            if (w.expected.effect == Expectation::Effect::moving)
                w.confirmed = true;
    }

    transportHeard = true;
    lastPosition = position;
    lastTime = time;

    if (flagged && isMoving (nowMs) != flaggedWhileMoving)
        flagged = false;
}

bool CommandConfirmation::askHostNow (juce::uint32 nowMs)
{
    if (std::exchange (askAfterJudging, false))
    {
        askedMs = nowMs;
        return true;
    }

    if (! flagged)
    {
        askedMs.reset();
        return false;
    }

    if (askedMs.has_value() && nowMs - *askedMs < askEveryMs)
        return false;

    askedMs = nowMs;
    return true;
}

bool CommandConfirmation::isMoving (juce::uint32 nowMs) const
{
    return everMoved && nowMs - lastMoveMs < stillAfterMs;
}

bool CommandConfirmation::isConfirmedAtDeadline (const Watched& w, juce::uint32 nowMs) const
{
    // Standing still shows only over time: it holds when nothing moved in the last stillAfterMs,
    // long after a host that took the command sent its last moving transport.
    if (w.expected.effect == Expectation::Effect::still)
        return ! isMoving (nowMs);

    return w.confirmed;
}

bool CommandConfirmation::tick (juce::uint32 nowMs)
{
    const auto before = flagged;

    // The transport started or stopped since the flag came: the host's state changed.
    if (flagged && isMoving (nowMs) != flaggedWhileMoving)
        flagged = false;

    for (auto it = watched.begin(); it != watched.end();)
    {
        if (it->expected.effect != Expectation::Effect::still && it->confirmed)
        {
            askAfterJudging = true;
            it = watched.erase (it);
            continue;
        }

        if (nowMs - it->sentMs < it->waitMs)
        {
            ++it;
            continue;
        }

        if (! isConfirmedAtDeadline (*it, nowMs))
        {
            flagged = true;
            flaggedWhileMoving = isMoving (nowMs);
        }

        askAfterJudging = true;
        it = watched.erase (it);
    }

    return before != flagged;
}

std::optional<juce::uint32> CommandConfirmation::nextChangeInMs (juce::uint32 nowMs) const
{
    std::optional<juce::uint32> next;
    const auto atLatest = [&next, nowMs] (juce::uint32 fromMs, juce::uint32 span)
    {
        const auto in = juce::jmax (1u, span - juce::jmin (span, nowMs - fromMs));
        next = next.has_value() ? juce::jmin (*next, in) : in;
    };

    for (const auto& w : watched)
        atLatest (w.sentMs, w.waitMs);

    // The host's state is asked for again while the flag stands.
    if (flagged && askedMs.has_value())
        atLatest (*askedMs, askEveryMs);

    // A flag that came while the transport moved goes when it stands still.
    if (flagged && isMoving (nowMs))
        atLatest (lastMoveMs, stillAfterMs);

    return next;
}

void CommandConfirmation::reset()
{
    *this = {};
}

juce::String CommandConfirmation::titleFor (bool isFlagged)
{
    return isFlagged ? "Now Playing - not confirmed by host" : "Now Playing";
}
