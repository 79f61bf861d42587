/*
 * Runs one piece of work on a thread and stops it through a pipe. stop() writes one byte, which
 * makes the read end that the work polls readable, and then joins the thread.
 */
#include "pedals/InputThread.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

bool InputThread::start (std::function<void()> work)
{
    // O_NONBLOCK: stop()'s write never blocks.
    if (pipe2 (wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    thread = std::thread (
        [work = std::move (work)]
        {
            // Named so that what it costs can be told apart in /proc.
            pthread_setname_np (pthread_self(), "MIDI input");
            work();
        });

    return true;
}

void InputThread::stop()
{
    if (! thread.joinable())
        return;

    const char byte = 0;
    // The byte is never read, so every later poll of stopFd() also returns at once.
    [[maybe_unused]] const auto written = ::write (wake[1], &byte, 1);
    thread.join();
    ::close (wake[0]);
    ::close (wake[1]);
    // Reset so that stopFd() never names a closed descriptor.
    wake[0] = wake[1] = -1;
}

bool InputThread::waitForStop (int timeoutMs) const
{
    pollfd fd { wake[0], POLLIN, 0 };
    return ::poll (&fd, 1, timeoutMs) > 0;
}
