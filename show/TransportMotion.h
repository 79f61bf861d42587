#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the host's transport does, as performers read it: its position moves (playing), stands
    still inside the song (paused) or at its start (stopped); and the last length and position
    heard. A host sends its transport about once a second while playing, so the position counts
    as moving for movingForMs after it last advanced by a step. Plain logic, message thread.
*/
class TransportMotion
{
public:
    enum class Motion
    {
        unknown, // no transport heard
        playing,
        paused,
        stopped
    };

    void arrived (int maxPosition, int position, juce::uint32 nowMs);
    void forget() { *this = {}; }

    bool heard() const noexcept { return wasHeard; }
    int maxPosition() const noexcept { return length; }
    int position() const noexcept { return lastPosition; }

    Motion motionAt (juce::uint32 nowMs) const;

    /** While playing: how long until the position counts as standing still, unless it moves
        again before (the one moment the motion changes without a record). */
    std::optional<juce::uint32> stillInMs (juce::uint32 nowMs) const;

    static constexpr juce::uint32 movingForMs = 1600;

    /** The most a playing position advances from one record to the next (whole seconds, a
        record a second, one late). */
    static constexpr int maxStepSeconds = 3;

private:
    bool wasHeard = false, everMoved = false;
    int length = 0, lastPosition = 0;
    juce::uint32 lastMoveMs = 0;
};
