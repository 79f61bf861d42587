#include "show/TransportMotion.h"

void TransportMotion::arrived (int maxPosition, int position, juce::uint32 nowMs)
{
    // Playing advances a little with each record; a jump (a seek, a new song) or a step back
    // is the host placing the position, not playing through it.
    if (wasHeard && position > lastPosition && position - lastPosition <= maxStepSeconds)
    {
        everMoved = true;
        lastMoveMs = nowMs;
    }
    else if (wasHeard && position != lastPosition)
    {
        everMoved = false;
    }

    wasHeard = true;
    length = maxPosition;
    lastPosition = position;
}

TransportMotion::Motion TransportMotion::motionAt (juce::uint32 nowMs) const
{
    if (! wasHeard)
        return Motion::unknown;

    if (stillInMs (nowMs).has_value())
        return Motion::playing;

    return lastPosition <= 0 ? Motion::stopped : Motion::paused;
}

std::optional<juce::uint32> TransportMotion::stillInMs (juce::uint32 nowMs) const
{
    // Across the millisecond counter's wrap: the difference counts, not the values.
    const auto since = nowMs - lastMoveMs;

    if (! everMoved || since >= movingForMs)
        return std::nullopt;

    return movingForMs - since;
}
