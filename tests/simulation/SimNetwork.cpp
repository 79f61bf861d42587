#include "SimNetwork.h"

void SimNetwork::at (juce::uint32 timeMs, std::function<void()> action)
{
    events.push ({ std::max (timeMs, nowMs), nextOrder++, std::move (action) });
}

void SimNetwork::send (Datagram datagram, const Way& way, std::function<void (const Datagram&)> deliver)
{
    if (partitioned || draw (100) < (juce::uint32) way.lossPercent)
        return;

    const auto copies = draw (100) < (juce::uint32) way.duplicatePercent ? 2 : 1;

    for (int i = 0; i < copies; ++i)
    {
        const auto arrives = nowMs + way.delayMs + draw (way.jitterMs + 1);
        at (arrives, [datagram, deliver] { deliver (datagram); });
    }
}

std::optional<juce::uint32> SimNetwork::nextEventMs() const
{
    return events.empty() ? std::nullopt : std::optional<juce::uint32> (events.top().timeMs);
}

void SimNetwork::runNext()
{
    auto event = events.top();
    events.pop();
    nowMs = event.timeMs;
    event.action();
}
