#pragma once

// What a process's threads cost, read from /proc: wake-ups (voluntary context switches: a
// thread blocked in a poll, a futex or a sleep and run again) and CPU time in clock ticks.

#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

struct ThreadUsage
{
    long wakeUps = 0;
    long cpuTicks = 0;

    ThreadUsage operator- (const ThreadUsage& earlier) const
    {
        return { wakeUps - earlier.wakeUps, cpuTicks - earlier.cpuTicks };
    }

    /** Summed over the threads of a process whose name passes the test. */
    static ThreadUsage of (pid_t pid, const std::function<bool (const std::string& name)>& counted)
    {
        ThreadUsage usage;
        const auto tasks = "/proc/" + std::to_string (pid) + "/task/";
        auto* dir = ::opendir (tasks.c_str());

        if (dir == nullptr)
            return usage;

        while (auto* entry = ::readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;

            const auto path = tasks + entry->d_name;
            std::string name;
            std::getline (std::ifstream (path + "/comm"), name);

            if (! counted (name))
                continue;

            std::ifstream status (path + "/status");

            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    usage.wakeUps += std::stol (line.substr (24));

            // utime and stime: the 14th and 15th fields, the 12th and 13th after the name's ')'.
            std::string stat;
            std::getline (std::ifstream (path + "/stat"), stat);
            std::istringstream fields (stat.substr (stat.rfind (')') + 2));
            std::string field;

            for (int i = 3; i <= 15 && fields >> field; ++i)
                if (i >= 14)
                    usage.cpuTicks += std::stol (field);
        }

        ::closedir (dir);
        return usage;
    }

    static long ticksPerSecond() { return ::sysconf (_SC_CLK_TCK); }
};
