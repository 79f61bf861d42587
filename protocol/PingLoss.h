#pragma once

#include <juce_core/juce_core.h>

#include <array>

/**
    How many of a connection's pings got no pong: the link quality the operator sees beside the
    latency. A ping is judged once it is lostAfterMs old (a pong later than that counts as
    lost), so that pings whose pongs may still come never count either way; the share is taken
    over the last `window` judged pings.

    Plain logic, message thread; the caller gives the clock (milliseconds of a steady clock,
    differences taken across its wrap) and the stamps (each ping's, echoed by its pong).
*/
class PingLoss
{
public:
    /** A ping with this stamp went to the host. */
    void sent (juce::int64 stamp, juce::uint32 nowMs);

    /** A pong echoed this stamp. One that comes lostAfterMs or later after its ping, or echoes a
        stamp that is not one of the last pings, changes nothing. */
    void answered (juce::int64 stamp, juce::uint32 nowMs);

    /** The share of the last `window` judged pings that got no pong, in whole percent; -1 when
        none of them got one, or none is judged yet (the host's silence says more then). */
    int lostPercent (juce::uint32 nowMs) const;

    /** Another address, another path: what the old one lost says nothing of it. */
    void reset();

    static constexpr int window = 20;
    static constexpr juce::uint32 lostAfterMs = 2000;

private:
    struct Ping
    {
        juce::int64 stamp = 0; // 0: no ping in this slot
        juce::uint32 sentMs = 0;
        bool answered = false;
    };

    // The judged window and the pings too young to judge (at most one every 250 ms).
    std::array<Ping, window + 12> pings {};
    size_t next = 0;
};
