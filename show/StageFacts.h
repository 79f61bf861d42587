#pragma once

#include "show/ShowState.h"

#include <optional>

/**
    What the stage view shows performers, worked out from the show state, the host's transport
    and its silence: the song playing, the time it has left (and how urgent that is), the next
    song, the song's place in the show, whether the host plays, and whether the facts are stale.
    Plain logic, message thread; the stage page has the same rules (web/src/stage/facts.ts), and
    the tests of both read the same cases.
*/
struct StageFacts
{
    /** The host's transport, in whole seconds. */
    struct Transport
    {
        int maxPosition = 0, position = 0;
    };

    using Motion = TransportMotion::Motion;

    /** Where the time left turns amber and red, in seconds left (the Controls overlay sets them). */
    struct Thresholds
    {
        int warningSeconds = 30, dangerSeconds = 10;
    };

    enum class Urgency
    {
        normal,  // white
        warning, // amber
        danger   // red
    };

    juce::String song;     // "cue - name", "-" without one
    juce::String timeLeft; // "M:SS", "-" without a transport
    juce::String next;     // "Next: cue - name"
    juce::String place;    // "Song n of N", empty without a current song
    juce::String motion;   // "Playing", "Paused", "Stopped", empty when unknown
    Urgency urgency = Urgency::normal;
    bool dimmed = false; // the host has been silent: the facts may be stale
    juce::String banner; // "No reply from host for N s" while dimmed

    bool operator== (const StageFacts& o) const
    {
        return song == o.song && timeLeft == o.timeLeft && next == o.next && place == o.place && motion == o.motion
            && urgency == o.urgency && dimmed == o.dimmed && banner == o.banner;
    }

    bool operator!= (const StageFacts& o) const { return ! operator== (o); }

    /** The facts of a show state. silentSeconds is how long the host has said nothing (0 while
        it talks, or in the demo). */
    static StageFacts of (const ShowState& state, std::optional<Transport> transport, Motion motion, int silentSeconds,
        Thresholds thresholds);

    /** The facts of a show state with its own transport, at nowMs. */
    static StageFacts of (const ShowState& state, juce::uint32 nowMs, int silentSeconds, Thresholds thresholds);

    /** maxpos - pos as minutes and seconds ("1:30", "12:05"; a position past the end is "0:00"),
        "-" without a transport or a length. */
    static juce::String timeLeftText (std::optional<Transport> transport);

    /** The time left's urgency: danger at dangerSeconds left or less, warning at warningSeconds
        or less, normal otherwise and without a transport. */
    static Urgency urgencyOf (std::optional<Transport> transport, Thresholds thresholds);

    /** "Song n of N" for a cue of the song list, empty otherwise. */
    static juce::String placeText (int currentCue, int songCount);

    static juce::String motionText (Motion motion);

    /** From how long the host has been silent on, the view is dimmed: as the show screen's
        "No reply" sign, after two seconds without a word. */
    static constexpr int dimmedAfterSeconds = 2;

    /** The banner while dimmed: "No reply from host for N s". */
    static juce::String bannerText (int silentSeconds);

    /** The thresholds as they are used: each 0 to 600 s, and amber never after red (an amber
        mark set below the red one turns amber at the red mark). */
    static Thresholds sane (Thresholds thresholds);

    static constexpr int maxThresholdSeconds = 600;
};
