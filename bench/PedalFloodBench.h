#pragma once

#include <juce_core/juce_core.h>

/**
    What a MIDI clock nobody maps costs the running program: the built program reading a FIFO as
    its raw MIDI device (as a foot controller's bytes reach it), its wake-ups a second (all its
    threads, and the MIDI input thread apart) idle on the connect screen, the reference, then
    under a 300 BPM clock (120 bytes a second) with active sensing and a System Exclusive dump a
    second, once with the Controls overlay closed and once with it up (it shows the last channel
    message). Each state is measured for QUENTARO_BENCH_STATE_SECONDS (20 by default). Figures
    only; the program is another process.
*/
struct PedalFloodBench
{
    static void run (const juce::String& programPath);
};
