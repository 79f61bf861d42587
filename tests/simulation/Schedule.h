#pragma once

#include "SimHost.h"

#include <cstdint>
#include <vector>

/**
    One stage schedule, made from a seed: the kind of host, and what happens when (the
    network's conditions, partitions, the laptop's address, discovery's listing, the host's
    restarts, the operator's actions, a stranger's records). The network's own draws (which
    datagram is lost, how late each comes) follow from that number too. Shrinking removes steps;
    what is left still replays exactly. Plain data.
*/
struct Schedule
{
    enum class Action
    {
        conditions,    // loss to the host and back (%), delay, jitter, duplicates (%), for how long (ms)
        partition,     // nothing crosses for v[0] ms
        laptopMoves,   // the laptop's address becomes 10.0.0.v[0]
        listing,       // discovery lists v[0] addresses (1: the first, 2: both)
        firstGoesDead, // the host's first address goes dead (for v[0] ms; 0: for good), still listed v[1]
        hostRestarts,  // goodbye v[0], keeps its pairing v[1], back after v[2] ms
        playNext,
        playPrev,
        fireCue,     // cue v[0]
        nextCueDown, // the next cue one down
        wrongPin,    // the operator's next PIN is wrong
        cancelPin,   // the next PIN card the operator sees, they cancel
        disconnect,
        demo,
        stranger // a stranger sends a record of kind v[0] (0 show, 1 cue state, 2 PIN request, 3 goodbye)
    };

    struct Step
    {
        juce::uint32 atMs = 0;
        Action action = Action::playNext;
        int v[6] {};
    };

    std::uint64_t seed = 0;
    SimHost::Kind host;
    int listedAtStart = 1;
    juce::uint32 lengthMs = 600000;
    std::vector<Step> steps;

    /** The schedule a seed makes. */
    static Schedule generate (std::uint64_t seed, juce::uint32 lengthMs = 600000);

    static const char* nameOf (Action action);
};
