#pragma once

#include <functional>
#include <thread>

/**
    A MIDI input's thread, named "MIDI input", that sleeps in poll and is stopped through a wake
    pipe: its work polls stopFd() beside its own descriptors and returns once it is readable.
    Stopping joins the thread. Started and stopped on one thread (the owner's).
*/
class InputThread
{
public:
    InputThread() = default;
    ~InputThread() { stop(); }

    /** Runs the work on a new thread; false when no pipe could be made (nothing runs). */
    bool start (std::function<void()> work);

    /** Wakes the work and waits for it to return. */
    void stop();

    int stopFd() const noexcept { return wake[0]; }

    /** Sleeps up to timeoutMs (-1: without end); true when a stop was asked meanwhile. */
    bool waitForStop (int timeoutMs) const;

private:
    int wake[2] = { -1, -1 };
    std::thread thread;
};
