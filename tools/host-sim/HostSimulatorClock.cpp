// HostSimulator: its clock, which moves the player on in real time and repeats the state to
// a paired remote.

#include "tools/host-sim/HostSimulator.h"

#include "tools/host-sim/HostRecords.h"

void HostSimulator::runClock()
{
    // Clock thread.
    std::unique_lock<std::mutex> clockGuard (clockLock);

    while (! clockStopping)
    {
        clockWake.wait_for (clockGuard, std::chrono::milliseconds (std::max (1, options.transportIntervalMs)));

        if (clockStopping)
            break;

        std::lock_guard<std::mutex> guard (lock);
        tick();
    }
}

void HostSimulator::tick()
{
    auto now = Clock::now();

    // Whole milliseconds go to the player; the rest carries over, so the position keeps pace
    // with the clock however the ticks fall.
    carriedMicroseconds += std::chrono::duration_cast<std::chrono::microseconds> (now - lastTick).count();
    lastTick = now;
    auto elapsedMs = carriedMicroseconds / 1000;
    carriedMicroseconds %= 1000;

    auto playedCue = player.getCurrentCue();
    auto advanced = player.advance (elapsedMs);

    if (link.silenceHasEnded (now))
        emitEvent ("fault-ended", { { "fault", "silence" } });

    if (advanced.ended)
        emitEvent ("song-ended", { { "cue", playedCue } });

    if (! player.hasShow() || ! link.mayReport (now))
        return;

    auto playing = player.getTransport() == PlayerState::Transport::playing;

    if (playing || advanced.ended)
        sendStateLocked (HostRecords::transportState (player));

    if (advanced.ended)
        sendStateLocked (HostRecords::cueState (player));

    if (options.refreshMs > 0 && now - lastRefresh >= std::chrono::milliseconds (options.refreshMs))
    {
        lastRefresh = now;
        sendLocked (HostRecords::cueState (player));

        if (! playing)
            sendLocked (HostRecords::transportState (player));
    }
}
