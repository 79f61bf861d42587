#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    Starting inputs for the fuzzing harnesses: valid inputs of every kind each one takes,
    for the fuzzers to start from and for the replay test to run.
*/
struct SeedCorpus
{
    struct Seed
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    /** One datagram, as the host's OSC sender sends it, for each record kind the client
        handles, with realistic properties (and a few variants: no show loaded, a bundle, an
        address pattern). */
    static std::vector<Seed> receiveSeeds();

    /** The datagrams of receiveSeeds, and the record each one carries on its own. */
    static std::vector<Seed> parseSeeds();

    /** Recent-hosts files: the current format, line-ending variants, duplicates, too many
        entries, junk lines, an over-long line, the older single-address file. */
    static std::vector<Seed> recentHostsSeeds();

    /** Host texts: colour codes, leading decimals, page literals, host names, addresses,
        address patterns. */
    static std::vector<Seed> formatSeeds();

    /** Requests to the stage view's server (for the code "r8dq4hzt6nwb" on port 39290): the
        page, its script, the WebSocket's upgrade (and a browser's masked frame after it), and
        the ones it refuses: no code or a wrong one, a body, an oversized header, a foreign
        Host, ways out of the site, percent-encoded paths. */
    static std::vector<Seed> stageRequestSeeds();

    /** Writes each harness's seeds as files into folder/<harness> (fuzz_receive, fuzz_parse,
        fuzz_recent_hosts, fuzz_formats, fuzz_stage_request); returns false when a file cannot
        be written. */
    static bool writeAll (const juce::File& folder);
};
