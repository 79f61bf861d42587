/*
 * Runs the next-cue state machine. sent starts a wait, and hostNamed settles it on a match or
 * marks it not taken on a mismatch. tick turns an unanswered wait into notTaken after
 * answerWithinMs, and notTaken into settled after notTakenShownMs. getState and nextChangeInMs
 * read the same times without changing anything, so the screen stays right between ticks.
 */
#include "show/NextCueConfirmation.h"

void NextCueConfirmation::sent (int cue, juce::uint32 nowMs)
{
    state = State::sent;
    chosenCue = cue;
    since = nowMs;
}

void NextCueConfirmation::hostNamed (int hostNextCue, juce::uint32 nowMs)
{
    // A settled state ignores every cue state, so later cue states that name other cues change
    // nothing.
    if (state == State::settled)
        return;

    // A host that names the chosen cue took it, even when its answer came late.
    if (hostNextCue == chosenCue)
    {
        state = State::settled;
        return;
    }

    if (state == State::sent)
    {
        state = State::notTaken;
        since = nowMs;
    }
}

bool NextCueConfirmation::tick (juce::uint32 nowMs)
{
    // Differences of the unsigned clock stay right across its wrap.
    if (state == State::sent && nowMs - since >= answerWithinMs)
    {
        state = State::notTaken;
        since = nowMs;
        return true;
    }

    if (state == State::notTaken && nowMs - since >= notTakenShownMs)
        state = State::settled;

    return false;
}

NextCueConfirmation::State NextCueConfirmation::getState (juce::uint32 nowMs) const
{
    if (state == State::notTaken && nowMs - since >= notTakenShownMs)
        return State::settled;

    return state;
}

juce::String NextCueConfirmation::titleFor (State s)
{
    switch (s)
    {
        case State::sent: return "Next Cue - sent";
        case State::notTaken: return "Next Cue - not taken by host";
        case State::settled: break;
    }

    return "Next Cue";
}

std::optional<juce::uint32> NextCueConfirmation::nextChangeInMs (juce::uint32 nowMs) const
{
    // Example: since 200 and now 900 with answerWithinMs 1000 gives 300. Past the span it gives 1,
    // never 0.
    const auto left = [nowMs, this] (juce::uint32 span)
    { return juce::jmax (1u, span - juce::jmin (span, nowMs - since)); };

    switch (state)
    {
        case State::sent: return left (answerWithinMs);
        case State::notTaken: return left (notTakenShownMs);
        case State::settled: break;
    }

    return std::nullopt;
}
