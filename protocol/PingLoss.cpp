#include "protocol/PingLoss.h"

void PingLoss::sent (juce::int64 stamp, juce::uint32 nowMs)
{
    pings[next] = { stamp, nowMs, false };
    next = (next + 1) % pings.size();
}

void PingLoss::answered (juce::int64 stamp, juce::uint32 nowMs)
{
    if (stamp == 0)
        return;

    // Too late: it was judged lost already, and stays so.
    for (auto& ping : pings)
        if (ping.stamp == stamp && nowMs - ping.sentMs < lostAfterMs)
            ping.answered = true;
}

int PingLoss::lostPercent (juce::uint32 nowMs) const
{
    int judged = 0, lost = 0;

    // Newest first, so the window is the last pings judged.
    for (size_t i = 1; i <= pings.size() && judged < window; ++i)
    {
        const auto& ping = pings[(next + pings.size() - i) % pings.size()];

        if (ping.stamp == 0)
            break;

        if (nowMs - ping.sentMs < lostAfterMs)
            continue;

        ++judged;

        if (! ping.answered)
            ++lost;
    }

    if (judged == 0 || lost == judged)
        return -1;

    return juce::roundToInt (100.0 * lost / judged);
}

void PingLoss::reset()
{
    pings = {};
    next = 0;
}
