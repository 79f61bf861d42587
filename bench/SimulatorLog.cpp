/*
 * A reader thread, started as the object is built, drains the simulator's lines and notes the
 * record type number of each record line in a locked set; waitFor polls that set every 25 ms until
 * the type shows up or the deadline passes.
 */
#include "bench/SimulatorLog.h"

using namespace std::chrono_literals;

SimulatorLog::SimulatorLog (Subprocess& s) : simulator (s), reader ([this] { read(); }) {}

SimulatorLog::~SimulatorLog()
{
    stopped = true;
    // The join returns once the reader, after its current line wait, sees the stop flag.
    reader.join();
}

bool SimulatorLog::waitFor (RCType type, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (std::chrono::steady_clock::now() < end)
    {
        {
            std::scoped_lock lock (mutex);

            if (seen.count ((int) type) > 0)
                return true;
        }

        std::this_thread::sleep_for (25ms);
    }

    return false;
}

void SimulatorLog::read()
{
    while (! stopped)
        if (auto line = simulator.readLine (200ms))
        {
            std::scoped_lock lock (mutex);

            // Only the kinds of record matter.
            if (line->startsWith ("{\"RCType\": "))
                seen.insert (line->fromFirstOccurrenceOf (": ", false, false).getIntValue());
        }
}
