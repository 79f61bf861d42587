#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <mutex>

/**
    What the host's pongs prove. Each ping carries a stamp: the millisecond counter in its low 32
    bits (the host echoes the stamp unchanged, and the latency is read from those bits) and 31
    unpredictable bits above them, so a stranger who never saw the remote's traffic to the host
    cannot make one up. The last few stamps sent are kept, each with the address its ping went to:

    - a pong echoing one says that address reaches the host (whichever address the pong came
      from: a host may answer from another of its addresses);
    - it also proves that the address it came from is the host's, once: a stamp that proved an
      address proves nothing more, so one heard on the way cannot be replayed to prove another.

    Each connection's client has its own, so what one connection proved is forgotten with it.
    Stamps are made on the message thread and checked on the receiver thread.
*/
class HostProof
{
public:
    /** A stamp for the next ping, which goes to the given address; remembered as one of the last
        sent. Message thread. */
    juce::int64 nextPingStamp (juce::uint32 counterNow, const juce::String& destination = {});

    /** Whether a record is a pong echoing one of the stamps sent lately that has not proved an
        address yet; when it is, the stamp is used up. Any thread. */
    bool proves (const juce::ValueTree& record);

    /** The address the ping whose stamp a pong echoes went to; empty when the record is not a
        pong echoing one of the stamps sent lately. Any thread. */
    juce::String destinationOf (const juce::ValueTree& record) const;

    /** Stamps still accepted: a few seconds of pings, one a second, or four while the host is
        quiet (a pong later than two seconds counts as lost anyway). */
    static constexpr int rememberedStamps = 16;

private:
    struct Sent
    {
        juce::int64 stamp = 0; // 0: none (a real stamp never is)
        juce::String destination;
        bool provedAnAddress = false;
    };

    /** The slot of the stamp a pong echoes, or nullptr. Called with the lock held. */
    const Sent* find (const juce::ValueTree& record) const;

    mutable std::mutex lock;
    std::array<Sent, rememberedStamps> sent {};
    size_t nextSlot = 0;
};
