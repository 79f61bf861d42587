/*
 * Queues actions and datagrams as events in virtual time. runNext pops the earliest event, moves
 * the clock to it, and either runs the action or hands the datagram to deliver. The seeded stream
 * decides each datagram's loss, copies and jitter, so one seed replays the same arrivals.
 */
#include "SimNetwork.h"

void SimNetwork::at (juce::uint32 timeMs, std::function<void()> action)
{
    // An action asked for in the past is clamped to now. The rising order number makes events at
    // one time run in the order they were queued.
    events.push ({ std::max (timeMs, nowMs), nextOrder++, std::move (action), {}, false });
}

void SimNetwork::send (const Datagram& datagram, bool towardHost, juce::uint32 extraDelayMs)
{
    const auto& way = towardHost ? toHost : toRemote;

    if (partitioned || draw (100) < (juce::uint32) way.lossPercent)
        return;

    const auto copies = draw (100) < (juce::uint32) way.duplicatePercent ? 2 : 1;

    for (int i = 0; i < copies; ++i)
    {
        const auto arrives = nowMs + way.delayMs + extraDelayMs + draw (way.jitterMs + 1);
        events.push ({ arrives, nextOrder++, {}, datagram, towardHost });
    }
}

std::optional<juce::uint32> SimNetwork::nextEventMs() const
{
    return events.empty() ? std::nullopt : std::optional<juce::uint32> (events.top().timeMs);
}

void SimNetwork::runNext()
{
    // Moved out: the queue's order does not depend on what is moved.
    auto event = std::move (const_cast<Event&> (events.top()));
    events.pop();
    nowMs = event.timeMs;

    if (event.action != nullptr)
        event.action();
    else
        deliver (event.datagram, event.towardHost);
}
