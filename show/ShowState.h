#pragma once

#include "protocol/HostMessages.h"
#include "show/CommandConfirmation.h"
#include "show/NextCueConfirmation.h"
#include "show/TransportMotion.h"

#include <optional>
#include <vector>

/**
    The show as the remote knows it: which show, its songs, the cue playing now and the next
    one, the host's own choice of next cue and whether the operator's choice and commands were
    taken, and who the host is. The show view owns the one instance; everything else reads it there. Plain
    logic, message thread.
*/
struct ShowState
{
    using Song = HostMessages::Song;

    int songCount() const noexcept { return (int) songs.size(); }

    /** The song's name for a cue of the song list, empty otherwise. */
    juce::String songName (int cue) const;

    /** "n - name" for a cue of the song list, "-" otherwise. */
    juce::String cueText (int cue) const;

    /** What a host's cue state changed. */
    struct CueChange
    {
        bool currentChanged = false, nextChanged = false;
        int previousCurrent = -1;

        bool operator== (const CueChange& other) const
        {
            return currentChanged == other.currentChanged && nextChanged == other.nextChanged
                && previousCurrent == other.previousCurrent;
        }
    };

    /** The host's cue state: current and next cue (with their names), the host's next cue, and
        the confirmation of the operator's choice at nowMs. */
    CueChange applyCueState (int current, int next, juce::uint32 nowMs);

    /** The next cue on the screen (the operator's choice, or the host's). */
    void setNextCue (int cue);

    /** The host announced a show that is new to the screen: its identifier and songs; its cue
        state is awaited. */
    void load (int newShowId, std::vector<Song> newSongs, juce::uint32 nowMs);

    /** The host announced itself (after a restart, too, under the same show): its cue state
        follows, and is asked for again if it does not come. */
    void announced (juce::uint32 nowMs);

    /** Whether to ask the host for its state now (a connection request, which a paired host
        answers with its show and cue state): while a command is flagged (CommandConfirmation),
        and every askEveryMs while a show came without its cue state, which a host that says
        each thing once never sends again by itself. Records the ask. */
    bool askHostNow (juce::uint32 nowMs);

    /** How long until askHostNow may say yes; none while nothing is awaited. */
    std::optional<juce::uint32> nextAskInMs (juce::uint32 nowMs) const;

    /** A connection starts or the host loads a show: the host has named no next cue yet, and
        no choice or command waits for it. A choice is only ever taken back to a cue this host
        named for this show. */
    void forgetHostsAnswers();

    /** The connection is over: no show, no cues, no host. */
    void clearSession();

    /** The status followed by who the host is and the show ("Connected - Stage (10.0.0.5) -
        Show: Gala"); the demo shows the status alone. */
    juce::String headerText (const juce::String& status) const;

    //==============================================================================
    bool demoMode = false;
    int showId = -1;
    std::vector<Song> songs;
    int currentCue = -1;
    int nextCue = 0;
    juce::String currentCueName, nextCueName;
    std::optional<int> hostNextCue; // the next cue the host last named (the operator may have chosen another)
    NextCueConfirmation nextCueConfirmation;
    CommandConfirmation commandConfirmation;
    int roundTripMs = -1;                               // the latest latency heard, -1 for none
    std::optional<juce::uint32> cueStateAwaitedSinceMs; // a show came, its cue state not yet (or last asked then)
    TransportMotion transport;

    /** The cues as the commands' confirmation needs them. */
    CommandConfirmation::Cues cues() const noexcept { return { currentCue, nextCue, songCount() }; }

    juce::String connectAddress, connectName, hostName, showName;
};
