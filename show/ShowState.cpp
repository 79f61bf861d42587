/*
 * Keeps the remote's picture of a show: the song list, the current and next cues with their names,
 * and the timing of asks to the host for its cue state. load starts a wait for the cue state,
 * announced starts one only when a show is known and no wait is running, and applyCueState ends
 * it. askHostNow and nextAskInMs pace the repeated asks from the same timestamp.
 * forgetHostsAnswers resets the host-side bookkeeping, and clearSession resets the whole session.
 */
#include "show/ShowState.h"

juce::String ShowState::songName (int cue) const
{
    // An out-of-range cue, including -1 for none, gives an empty name instead of indexing the
    // vector.
    return cue >= 0 && cue < songCount() ? songs[(size_t) cue].name : juce::String();
}

juce::String ShowState::cueText (int cue) const
{
    if (cue < 0 || cue >= songCount())
        return "-";

    // The number is the zero-based cue as stored: cue 3 named "Intro" gives "3 - Intro".
    return juce::String (cue) + " - " + songs[(size_t) cue].name;
}

ShowState::CueChange ShowState::applyCueState (int current, int next, juce::uint32 nowMs)
{
    // The flags compare against the cues before this update, so they must be taken before
    // currentCue and nextCue are overwritten below.
    CueChange change;
    change.previousCurrent = currentCue;
    change.currentChanged = current != currentCue;
    change.nextChanged = next != nextCue;

    hostNextCue = next;
    // The cue state has arrived, so the repeated asks stop until something starts a new wait.
    cueStateAwaitedSinceMs.reset();
    nextCueConfirmation.hostNamed (next, nowMs);
    commandConfirmation.cueStateArrived (current, next);

    currentCue = current;
    currentCueName = songName (current);
    // setNextCue also refreshes nextCueName, so both names follow the song list as now loaded.
    setNextCue (next);
    return change;
}

void ShowState::setNextCue (int cue)
{
    nextCue = cue;
    nextCueName = songName (cue);
}

void ShowState::load (int newShowId, std::vector<Song> newSongs, juce::uint32 nowMs)
{
    showId = newShowId;
    forgetHostsAnswers();
    songs = std::move (newSongs);
    // Set after forgetHostsAnswers, which clears this wait; in the other order nothing would be
    // awaited and the host never asked again.
    cueStateAwaitedSinceMs = nowMs;
}

void ShowState::announced (juce::uint32 nowMs)
{
    // Without a show (showId -1) nothing is awaited; a wait already running keeps its start, so
    // the ask is not pushed later.
    if (showId >= 0 && ! cueStateAwaitedSinceMs.has_value())
        cueStateAwaitedSinceMs = nowMs;
}

bool ShowState::askHostNow (juce::uint32 nowMs)
{
    // The command confirmation is asked first; only when it says no does the cue-state wait
    // decide.
    if (commandConfirmation.askHostNow (nowMs))
        return true;

    // The unsigned subtraction stays correct across a wrap of the millisecond counter.
    if (! cueStateAwaitedSinceMs.has_value() || nowMs - *cueStateAwaitedSinceMs < CommandConfirmation::askEveryMs)
        return false;

    // Restarting the wait at this ask puts the next one askEveryMs later.
    cueStateAwaitedSinceMs = nowMs;
    return true;
}

std::optional<juce::uint32> ShowState::nextAskInMs (juce::uint32 nowMs) const
{
    if (! cueStateAwaitedSinceMs.has_value())
        return std::nullopt;

    const auto waited = nowMs - *cueStateAwaitedSinceMs;
    // Only the cue-state wait is counted here, not the command confirmation; an overdue ask gives
    // 1 rather than 0, and after waiting 400 ms the answer is askEveryMs - 400.
    return waited >= CommandConfirmation::askEveryMs ? 1u : CommandConfirmation::askEveryMs - waited;
}

void ShowState::forgetHostsAnswers()
{
    hostNextCue.reset();
    cueStateAwaitedSinceMs.reset();
    nextCueConfirmation = {};
    commandConfirmation.reset();
}

void ShowState::clearSession()
{
    demoMode = false;
    showId = -1;
    songs.clear();
    currentCue = -1;
    nextCue = 0;
    currentCueName.clear();
    nextCueName.clear();
    forgetHostsAnswers();
    roundTripMs = -1;
    transport.forget();
    connectAddress.clear();
    connectName.clear();
    hostName.clear();
    showName.clear();
}

juce::String ShowState::headerText (const juce::String& status) const
{
    auto text = status;

    if (demoMode)
        return text;

    // The host's own name is preferred over the name it was connected under.
    const auto name = hostName.isNotEmpty() ? hostName : connectName;

    if (name.isEmpty())
    {
        if (connectAddress.isNotEmpty())
            text << " - " << connectAddress;
    }
    else if (connectAddress.isNotEmpty())
    {
        text << " - " << name << " (" << connectAddress << ")";
    }
    else
    {
        text << " - " << name;
    }

    if (showName.isNotEmpty())
        text << " - Show: " << showName;

    return text;
}
