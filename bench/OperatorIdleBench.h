#pragma once

#include <juce_core/juce_core.h>

/**
    What the running program costs while nothing happens, measured from outside as the
    operator's laptop sees it: the built program (the executable `make run` starts) under the
    bench's display, driven by real X input, against the host simulator with a 40-song show.
    For each state (the connect screen; the show screen with the host stopped; with the host
    playing, its transport ten times a second; both again with the stage view open beside the show
    screen) the CPU of the program's own process and of its
    web processes (the web view's engine and WebKit's processes below it), the program's busiest
    threads, and the PSS of all its processes (shared pages counted once); their wake-ups a
    second (all threads) with the program's threads that wake most, and while playing the
    wake-ups per transport update; then the same for a bare web view on an empty page, the
    reference. Each state is measured for
    QUENTARO_BENCH_STATE_SECONDS (20 by default). Figures only. Runs on the bench's main thread;
    the program is another process.
*/
struct OperatorIdleBench
{
    static void run (const juce::String& programPath, const juce::String& simulatorPath, const juce::String& selfPath);
};
