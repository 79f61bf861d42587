#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <random>
#include <vector>

/**
    The stage's network and its clock, deterministic from one seed: a queue of events in virtual
    time, and datagrams that cross it with the loss, duplication, delay and reordering the
    current conditions give, or not at all during a partition. A datagram is a record (the
    bytes' parsing is the record format's own, tested and fuzzed on its own) with its source and
    destination addresses. One thread.
*/
class SimNetwork
{
public:
    explicit SimNetwork (std::uint64_t seed) : random (seed) {}

    struct Datagram
    {
        juce::ValueTree record;
        juce::String from, to;
    };

    /** The conditions one way. */
    struct Way
    {
        int lossPercent = 0, duplicatePercent = 0;
        juce::uint32 delayMs = 1, jitterMs = 0; // jitter reorders datagrams within it
    };

    Way toHost, toRemote;
    bool partitioned = false;

    /** Now, in milliseconds of the virtual clock. */
    juce::uint32 now() const noexcept { return nowMs; }

    /** Runs an action at a time (now at the earliest); events at one time run in the order given. */
    void at (juce::uint32 timeMs, std::function<void()> action);

    /** Where datagrams arrive: at the host (toward true) or at the remote. */
    std::function<void (const Datagram&, bool towardHost)> deliver;

    /** Sends a datagram one way; delivered after the way's delay, or lost. */
    void send (const Datagram& datagram, bool towardHost, juce::uint32 extraDelayMs = 0);

    /** When the next event is due; none when nothing is queued. */
    std::optional<juce::uint32> nextEventMs() const;

    /** Runs the next event, the clock moved to its time. */
    void runNext();

    /** Moves the clock on (to a time no event comes before). */
    void advanceTo (juce::uint32 timeMs) { nowMs = timeMs; }

    /** A number in [0, n) from the network's own stream (loss, delays). */
    juce::uint32 draw (juce::uint32 n) { return n == 0 ? 0 : (juce::uint32) (random() % n); }

    static constexpr juce::uint32 startMs = 5000000; // whole seconds far from 0, so "never heard" is long ago

private:
    struct Event
    {
        juce::uint32 timeMs = 0;
        std::uint64_t order = 0;
        std::function<void()> action; // none: a datagram to deliver
        Datagram datagram;
        bool towardHost = false;

        bool operator> (const Event& other) const
        {
            return timeMs != other.timeMs ? timeMs > other.timeMs : order > other.order;
        }
    };

    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events;
    std::uint64_t nextOrder = 0;
    juce::uint32 nowMs = startMs;
    std::mt19937_64 random;
};
