#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

/**
    The wake-ups of a process (all its threads) and of everything it started (all their
    threads) over a period, read from /proc. A thread wakes each time it has blocked (a poll, a
    futex, a sleep) and the kernel runs it again: its voluntary context switches. Nonvoluntary
    switches (a running thread preempted) are no wake-ups, only a sign of busy cores: they are
    counted apart. The kernel keeps a thread's counts only while it lives, so the tree is read
    again at each sample(): a thread that ends loses only what it did after the last sample, one
    that starts counts from zero, and one that starts and ends between two samples is missed
    altogether (strace -f shows those). Read on one thread at a time.
*/
class WakeUpCount
{
public:
    /** Takes the first sample. */
    explicit WakeUpCount (pid_t root);

    /** Reads the tree's threads again (about once a second while measuring). */
    void sample();

    struct Thread
    {
        std::string name; // comm, with the thread id and the system call it last slept in
        double perSecond = 0.0;
    };

    struct Figures
    {
        double programPerSecond = 0.0, webPerSecond = 0.0;                   // voluntary
        double programPreemptedPerSecond = 0.0, webPreemptedPerSecond = 0.0; // nonvoluntary
        int programThreadsStarted = 0, programThreadsEnded = 0;
        std::vector<Thread> programWakiest; // the program's threads, most wake-ups first
    };

    /** The counts per second between the first and the last sample. */
    Figures figures (size_t wakiestThreads) const;

private:
    struct Counted
    {
        pid_t process = 0;
        std::string name, waitsIn;
        long voluntaryAtStart = 0, nonvoluntaryAtStart = 0, voluntary = 0, nonvoluntary = 0;
        bool started = false, alive = true;
    };

    void read (bool atStart);

    pid_t root;
    std::map<pid_t, Counted> threads; // by thread id
    std::chrono::steady_clock::time_point first, last;
};
