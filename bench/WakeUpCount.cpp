/*
 * Keeps, per thread of the root process and its descendants, the voluntary and nonvoluntary switch
 * counts from its first reading and from the latest, and turns their differences into rates. The
 * constructor reads with atStart set, giving the threads alive then a baseline. Each later sample
 * adds newly found threads with a zero baseline and marks any not found as ended, keeping their
 * last counts. figures divides by the time between the first and last reading and keeps the root's
 * threads apart from the rest.
 */
#include "bench/WakeUpCount.h"

#include "bench/ProcessUsage.h"

#include <algorithm>

WakeUpCount::WakeUpCount (pid_t r) : root (r)
{
    read (true);
    first = last;
}

void WakeUpCount::sample()
{
    read (false);
}

void WakeUpCount::read (bool atStart)
{
    // All are marked ended first; only threads found again become alive, so an ended thread keeps
    // its last counts.
    for (auto& [tid, counted] : threads)
        counted.alive = false;

    for (auto process : ProcessUsage::withDescendants (root))
    {
        for (auto& switches : ProcessUsage::contextSwitches (process))
        {
            auto [it, added] = threads.try_emplace (switches.thread);
            auto& counted = it->second;

            if (added)
            {
                counted.process = process;
                counted.started = ! atStart; // born inside the period: all its switches count

                if (atStart)
                {
                    counted.voluntaryAtStart = switches.voluntary;
                    counted.nonvoluntaryAtStart = switches.nonvoluntary;
                }
            }

            counted.name = switches.name; // threads name themselves after they start

            // A read that gives no wait location keeps the one seen earlier.
            if (! switches.waitsIn.empty())
                counted.waitsIn = switches.waitsIn;

            counted.voluntary = switches.voluntary;
            counted.nonvoluntary = switches.nonvoluntary;
            counted.alive = true;
        }
    }

    last = std::chrono::steady_clock::now();
}

WakeUpCount::Figures WakeUpCount::figures (size_t wakiestThreads) const
{
    Figures f;
    const auto seconds = std::chrono::duration<double> (last - first).count();

    // With no sample() since the constructor, first equals last and the figures stay empty.
    if (seconds <= 0.0)
        return f;

    for (auto& [tid, counted] : threads)
    {
        // For example, 1000 switches at start and 3000 at the last read over 20 s give 100 a
        // second.
        const auto woken = (double) (counted.voluntary - counted.voluntaryAtStart) / seconds;
        const auto preempted = (double) (counted.nonvoluntary - counted.nonvoluntaryAtStart) / seconds;

        if (counted.process == root)
        {
            f.programPerSecond += woken;
            f.programPreemptedPerSecond += preempted;
            f.programThreadsStarted += counted.started ? 1 : 0;
            f.programThreadsEnded += counted.alive ? 0 : 1;
            // A thread whose id equals the process id is its main thread.
            auto label = counted.name + " (" + std::to_string (tid) + (tid == root ? ", main thread" : "");
            label += counted.waitsIn.empty() ? ")" : ", sleeps in " + counted.waitsIn + ")";
            f.programWakiest.push_back ({ label, woken });
        }
        else
        {
            f.webPerSecond += woken;
            f.webPreemptedPerSecond += preempted;
        }
    }

    // stable_sort leaves threads with equal rates in thread id order; then at most wakiestThreads
    // are kept.
    std::stable_sort (f.programWakiest.begin(), f.programWakiest.end(),
        [] (const Thread& a, const Thread& b) { return a.perSecond > b.perSecond; });
    f.programWakiest.resize (std::min (wakiestThreads, f.programWakiest.size()));
    return f;
}
