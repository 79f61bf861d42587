#pragma once

// Waiting on what the tests cannot be told about: polled, with a deadline, never a fixed sleep.

#include <chrono>
#include <functional>
#include <thread>

/** Polls outside state (another process, the X server) until it holds or the deadline passes. */
inline bool eventually (const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();

        std::this_thread::sleep_for (std::chrono::milliseconds (25));
    }

    return true;
}

/** Whether a condition keeps holding through a whole period (for what must NOT come back). */
inline bool throughout (const std::function<bool()>& condition, std::chrono::milliseconds period)
{
    const auto end = std::chrono::steady_clock::now() + period;

    while (std::chrono::steady_clock::now() < end)
    {
        if (! condition())
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return condition();
}
