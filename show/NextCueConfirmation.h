#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    Whether the host took the next cue the operator chose. UDP carries no answer to a command,
    but the host's cue state names its next cue: until it names the chosen one the choice is
    "sent"; when a second passes without that, or the host names another next cue, the choice
    was "not taken", which shows for three seconds, whether or not the host had named a next cue
    before (its cue state may have been lost). A later choice starts over. Plain logic: the
    times are milliseconds of any steady clock, given by the caller (message thread).
*/
class NextCueConfirmation
{
public:
    enum class State
    {
        settled,  // nothing waits for the host
        sent,     // the choice went out; the host has not named it yet
        notTaken, // the host did not take it (for notTakenShownMs)
    };

    /** The operator's choice went to the host. */
    void sent (int cue, juce::uint32 nowMs);

    /** The host's cue state named this next cue. */
    void hostNamed (int hostNextCue, juce::uint32 nowMs);

    /** Time passes; returns true when the choice has just been given up on (no answer within
        answerWithinMs): the screen then shows the host's next cue again, if it named one. */
    bool tick (juce::uint32 nowMs);

    State getState (juce::uint32 nowMs) const;

    /** How long until the state changes by itself (an answer's time-out, the warning's end);
        none while settled. */
    std::optional<juce::uint32> nextChangeInMs (juce::uint32 nowMs) const;

    /** The "Next Cue" card's title for the state, and whether it is the warning's. */
    static juce::String titleFor (State state);

    static constexpr juce::uint32 answerWithinMs = 1000;
    static constexpr juce::uint32 notTakenShownMs = 3000;

private:
    State state = State::settled;
    int chosenCue = -1;
    juce::uint32 since = 0;
};
