#pragma once

#include <juce_core/juce_core.h>

/**
    What sharing the stage view with the phones costs the running program, measured from
    outside: the built program under the bench's display, started with --connect against the
    host simulator (--minimal), the bench writing a transport record to the simulator every
    100 ms, each with a position of its own so that each changes the time left and is published
    once. The program's wake-ups (all its threads) a second and per transport record with
    sharing off (the reference, and whether anything listens on the port then), with sharing on
    and no browser, with one WebSocket client and with fifty, all read by the bench; and for one
    client and for fifty, the time from the bench writing a record until a client receives the
    frame whose time left is that record's. Each state is measured for
    QUENTARO_BENCH_STATE_SECONDS (20 by default). Figures only, never pass/fail. Runs on the
    bench's main thread (with a thread that writes the records and one that reads the clients);
    the program is another process.
*/
struct StageShareBench
{
    static void run (const juce::String& programPath, const juce::String& simulatorPath);
};
