#pragma once

#include "protocol/MessageRecord.h"

#include "support/Subprocess.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

/** Reads the simulator's lines on a thread of its own (its pipe never fills) and notes which
    records it has received; the bench's main thread asks. */
class SimulatorLog
{
public:
    explicit SimulatorLog (Subprocess& simulator);
    ~SimulatorLog();

    /** Whether a record of the type has arrived, waiting for it until the deadline. */
    bool waitFor (RCType type, std::chrono::milliseconds deadline);

private:
    void read();

    Subprocess& simulator;
    std::mutex mutex;
    std::set<int> seen;
    std::atomic<bool> stopped { false };
    std::thread reader;
};
