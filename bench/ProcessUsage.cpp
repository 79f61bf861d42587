/*
 * Reads CPU time, memory and context switches of processes and threads from the text files of
 * /proc, keeping no state between calls. numberedEntries lists process or thread ids, statFields
 * parses the stat line past the command name, and kilobytes reads one keyed value; the public
 * functions combine these. A process or thread that vanishes between listing and reading gives
 * empty fields, and depending on the function it is then skipped or reported with zeros.
 */
#include "bench/ProcessUsage.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Entries whose names start with a digit: process ids in /proc, thread ids in a task folder; an
// unreadable folder gives none.
std::vector<pid_t> numberedEntries (const std::string& folder)
{
    std::vector<pid_t> ids;

    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                ids.push_back ((pid_t) std::stol (entry->d_name));

        closedir (dir);
    }

    return ids;
}

/** The fields of /proc/<pid>/stat after the command name (which may hold spaces). */
std::vector<std::string> statFields (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    // The last ')' ends the command name, since the name itself may contain ')' or spaces.
    const auto close = text.rfind (')');

    if (close == std::string::npos)
        return fields;

    // Skipping ") " leaves the state as the first field; an unreadable or vanished process gives
    // no fields.
    std::istringstream rest (text.substr (close + 2));

    for (std::string field; rest >> field;)
        fields.push_back (field);

    return fields; // [0] state, [1] ppid, ..., [11] utime, [12] stime
}

/** The name of the system call a thread sleeps in, from its number in /proc/<pid>/task/<tid>/syscall
    ("running" or "-1 ..." when it is in none; unreadable without the right to trace it). */
std::string systemCallOf (const std::string& threadFolder)
{
    std::ifstream file (threadFolder + "/syscall");
    long number = -1;

    // The file's first number is the system call; "running" fails to parse and -1 is negative, and
    // both give an empty name.
    if (! (file >> number) || number < 0)
        return {};

    switch (number)
    {
#ifdef SYS_poll
        case SYS_poll: return "poll";
#endif
#ifdef SYS_select
        case SYS_select: return "select";
#endif
#ifdef SYS_epoll_wait
        case SYS_epoll_wait: return "epoll_wait";
#endif
        case SYS_ppoll: return "ppoll";
        case SYS_pselect6: return "pselect6";
        case SYS_epoll_pwait: return "epoll_pwait";
        case SYS_futex: return "futex";
        case SYS_nanosleep: return "nanosleep";
        case SYS_clock_nanosleep: return "clock_nanosleep";
        case SYS_read: return "read";
        case SYS_recvfrom: return "recvfrom";
        case SYS_recvmsg: return "recvmsg";
        case SYS_wait4: return "wait4";
        case SYS_restart_syscall: return "restart_syscall"; // a sleep a signal or a tracer interrupted
        default: return "system call " + std::to_string (number);
    }
}

// The value on the first line starting with "key:"; stod skips the spaces and stops before the
// unit, and a missing file or key gives 0.
double kilobytes (pid_t pid, const std::string& fileName, const std::string& key)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/" + fileName);

    for (std::string line; std::getline (file, line);)
        if (line.rfind (key + ":", 0) == 0)
            return std::stod (line.substr (key.size() + 1));

    return 0.0;
}
} // namespace

std::vector<pid_t> ProcessUsage::descendants (pid_t root)
{
    std::multimap<pid_t, pid_t> children;

    // One pass over /proc maps each process's parent id, from its stat, to the process.
    for (auto pid : numberedEntries ("/proc"))
    {
        auto fields = statFields (pid);

        if (fields.size() > 1)
            children.emplace ((pid_t) std::stol (fields[1]), pid);
    }

    std::vector<pid_t> found;
    std::vector<pid_t> open { root };

    // A depth-first walk using a stack: the result follows the walk rather than pid order, and
    // excludes the root.
    while (! open.empty())
    {
        const auto parent = open.back();
        open.pop_back();

        for (auto [it, end] = children.equal_range (parent); it != end; ++it)
        {
            found.push_back (it->second);
            open.push_back (it->second);
        }
    }

    return found;
}

std::vector<pid_t> ProcessUsage::withDescendants (pid_t root)
{
    auto all = descendants (root);
    all.insert (all.begin(), root);
    return all;
}

ProcessUsage::Totals ProcessUsage::totals (const std::vector<pid_t>& processes, bool withPss)
{
    Totals t;
    // utime and stime are counted in clock ticks: 250 ticks at 100 a second is 2.5 s.
    const auto ticks = (double) sysconf (_SC_CLK_TCK);

    for (auto pid : processes)
    {
        auto fields = statFields (pid);

        // An unreadable process adds nothing, not even to the process count.
        if (fields.size() < 13)
            continue;

        ++t.processes;
        t.cpuSeconds += (std::stod (fields[11]) + std::stod (fields[12])) / ticks;
        t.rssMB += kilobytes (pid, "status", "VmRSS") / 1024.0;
        t.peakMB += kilobytes (pid, "status", "VmHWM") / 1024.0;

        if (withPss)
            t.pssMB += kilobytes (pid, "smaps_rollup", "Pss") / 1024.0;
    }

    return t;
}

double ProcessUsage::cpuNanoseconds (const std::vector<pid_t>& processes, const std::vector<pid_t>& skippedThreads)
{
    double total = 0.0;

    for (auto pid : processes)
    {
        const auto folder = "/proc/" + std::to_string (pid) + "/task";

        for (auto tid : numberedEntries (folder))
        {
            if (std::find (skippedThreads.begin(), skippedThreads.end(), tid) != skippedThreads.end())
                continue;

            // The first schedstat field is the thread's time on a CPU in nanoseconds; an
            // unreadable file adds nothing.
            std::ifstream file (folder + "/" + std::to_string (tid) + "/schedstat");
            double onCpu = 0.0;

            if (file >> onCpu)
                total += onCpu;
        }
    }

    return total;
}

std::vector<ProcessUsage::Named> ProcessUsage::perProcess (const std::vector<pid_t>& processes)
{
    std::vector<Named> list;
    const auto ticks = (double) sysconf (_SC_CLK_TCK);

    for (auto pid : processes)
    {
        auto fields = statFields (pid);
        // A vanished process still gets an entry, with an empty name and zero CPU.
        std::ifstream comm ("/proc/" + std::to_string (pid) + "/comm");
        Named named;
        named.pid = pid;
        std::getline (comm, named.name);

        if (fields.size() >= 13)
            named.cpuSeconds = (std::stod (fields[11]) + std::stod (fields[12])) / ticks;

        list.push_back (named);
    }

    return list;
}

std::vector<ProcessUsage::Named> ProcessUsage::perThread (pid_t process)
{
    std::vector<Named> list;
    const auto folder = "/proc/" + std::to_string (process) + "/task";

    for (auto tid : numberedEntries (folder))
    {
        Named named;
        named.pid = tid;
        std::ifstream comm (folder + "/" + std::to_string (tid) + "/comm");
        std::getline (comm, named.name);
        std::ifstream schedstat (folder + "/" + std::to_string (tid) + "/schedstat");
        double onCpu = 0.0;

        // Nanoseconds to seconds, finer than the tick counts of stat.
        if (schedstat >> onCpu)
            named.cpuSeconds = onCpu / 1.0e9;

        list.push_back (named);
    }

    return list;
}

std::vector<ProcessUsage::Switches> ProcessUsage::contextSwitches (pid_t process)
{
    std::vector<Switches> list;
    // This folder ends in a slash, so the paths below append the thread id directly.
    const auto folder = "/proc/" + std::to_string (process) + "/task/";

    for (auto tid : numberedEntries (folder))
    {
        Switches switches;
        switches.thread = tid;
        std::ifstream comm (folder + std::to_string (tid) + "/comm");
        std::getline (comm, switches.name);
        std::ifstream status (folder + std::to_string (tid) + "/status");
        // Set only by the nonvoluntary line, which status lists after the voluntary one.
        bool complete = false;

        for (std::string line; std::getline (status, line);)
        {
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                switches.voluntary = std::stol (line.substr (line.find (':') + 1));
            else if (line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            {
                switches.nonvoluntary = std::stol (line.substr (line.find (':') + 1));
                complete = true;
            }
        }

        // A thread that ended between the listing and the reading has nothing to say.
        if (complete)
        {
            switches.waitsIn = systemCallOf (folder + std::to_string (tid));
            list.push_back (switches);
        }
    }

    return list;
}
