#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <mutex>

/**
    How an address other than the one the remote sends to proves that it is the host: it
    answers a ping, which went to the host alone, with the ping's stamp. Each stamp carries the
    millisecond counter in its low 32 bits (the host echoes the stamp unchanged, and the latency
    is read from those bits) and 31 unpredictable bits above them, so a stranger who never saw
    the remote's traffic to the host cannot make one up. The last few stamps sent are kept.

    Stamps are made on the message thread and checked on the receiver thread.
*/
class HostProof
{
public:
    /** A stamp for the next ping, remembered as one of the last sent. Message thread. */
    juce::int64 nextPingStamp (juce::uint32 counterNow);

    /** Whether a record is a pong echoing one of the stamps sent lately. Any thread. */
    bool proves (const juce::ValueTree& record) const;

    /** Stamps still accepted: some seconds of pings, one a second. */
    static constexpr int rememberedStamps = 8;

private:
    mutable std::mutex lock;
    std::array<juce::int64, rememberedStamps> stamps {}; // 0: none (a real stamp never is)
    size_t nextSlot = 0;
};
