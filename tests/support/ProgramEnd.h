#pragma once

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <csignal>

/** Ends a program a test started and every process of its tree (the web engine's too, with any
    window it has), so that the next test starts on a clean screen. */
inline void endProgramAndItsProcesses (Subprocess& program)
{
    if (! program.isRunning())
        return;

    // Each of them: a launcher's program would outlive the launcher.
    const auto processes = XScreen::processTree (program.getPid());

    for (auto pid : processes)
        if (pid != program.getPid())
            kill (pid, SIGKILL);

    program.terminate (SIGKILL);
    XScreen::waitUntilEnded (processes, std::chrono::seconds (5));
}
