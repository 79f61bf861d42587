// The core's time: its one tick, due at the earliest thing to do (a ping, a quick ping, a
// connection request, the host's liveness, what the screens need), and the pings that watch
// the host.

#include "protocol/ClientCore.h"

#include "protocol/MessageFormat.h"

std::optional<juce::uint32> ClientCore::tick()
{
    if (ended)
        return std::nullopt;

    std::optional<juce::uint32> listenerDue;

    if (listener.isShowScreenShown() && outlet.isCurrent())
    {
        const auto now = millisecondClock();
        listenerDue = listener.hostTick (now, now - lastRecordMs);
    }

    const auto nowMs = millisecondClock();
    inUseSilent = isHostSilent();

    if (pinRequestDueMs.has_value() && ConnectionMachine::isDue (*pinRequestDueMs, nowMs))
    {
        pinRequestDueMs.reset();
        sendConnectRequest();
    }

    quickPingIfDue (nowMs);

    const auto actions = connection.tick (clock(), nowMs, listener.isShowScreenShown());

    if ((actions.connectRequest || actions.connectRequestAfterHello) && isHostSilent())
        chooseLocalAddressAgain (nowMs);

    if (actions.connectRequest)
        sendConnectRequest();

    if (actions.ping)
    {
        // On a link that has lost no ping of late, a ping's answer is watched for only after the
        // last one went unanswered: the watch ends with each answer, and each costs a wake-up
        // for nothing (a stopped show screen's largest share).
        const auto heardSinceLastPing = pingedBefore && (juce::int32) (lastRecordMs - lastRegularPingMs) >= 0;
        ping();

        if (reportedLossPercent != 0 || ! heardSinceLastPing)
            watchForAnswer (nowMs);

        lastRegularPingMs = nowMs;
        pingedBefore = true;
    }

    if (actions.hello)
    {
        sendHello();

        if (actions.connectRequestAfterHello)
            sendConnectRequest();
    }

    auto status = actions.status;

    if (! status.has_value() && connectedShown && nowMs - lastRecordMs >= connectedSilentMs)
        status = ConnectionStatus::reconnecting;

    if (status.has_value() && outlet.isCurrent())
    {
        reportStatus (*status);
        listener.latencyChanged (-1);
    }

    reportPingLoss (nowMs);

    if (isAskingWhileLossy (nowMs) && (! stateAskedMs.has_value() || nowMs - *stateAskedMs >= stateAskMs))
        askForHostState();

    return nextTickInMs (listenerDue);
}

bool ClientCore::isAskingWhileLossy (juce::uint32 nowMs) const
{
    return reportedLossPercent > 0 && connection.state == ConnectionMachine::State::showLoaded
        && ! connection.pinPending && ! connection.isBackedOff (nowMs);
}

std::optional<juce::uint32> ClientCore::nextTickInMs (std::optional<juce::uint32> listenerDueMs) const
{
    const auto nowMs = millisecondClock();
    auto next = connection.nextTickInMs (clock(), nowMs, msIntoSecond());

    const auto atLatest = [&next] (juce::uint32 in) { next = next.has_value() ? juce::jmin (*next, in) : in; };
    const auto dueIn = [nowMs] (juce::uint32 dueMs)
    { return ConnectionMachine::isDue (dueMs, nowMs) ? 1u : dueMs - nowMs; };

    if (listenerDueMs.has_value())
        atLatest (*listenerDueMs);

    if (connectedShown)
        atLatest (dueIn (lastRecordMs + connectedSilentMs));

    if (isAskingWhileLossy (nowMs))
        atLatest (stateAskedMs.has_value() ? dueIn (*stateAskedMs + stateAskMs) : 1u);

    for (const auto& due : { quickPingDueMs, pinRequestDueMs })
        if (due.has_value())
            atLatest (dueIn (*due));

    return next;
}

void ClientCore::watchForAnswer (juce::uint32 nowMs)
{
    // Any record from the host ends the watch (receive), so a ping answered in time costs no
    // tick of its own: the watch ends before it comes due.
    if (connection.pinPending || quickPingDueMs.has_value())
        return;

    const auto quietFor = nowMs - lastRecordMs;
    const auto quietEnoughIn = quickPingsAfterMs - juce::jmin (quickPingsAfterMs, quietFor);
    const auto in = juce::jmax (quickPingMs, quietEnoughIn);
    quickPingDueMs = nowMs + in;
    outlet.wakeWithin (in);
}

void ClientCore::quickPingIfDue (juce::uint32 nowMs)
{
    if (! quickPingDueMs.has_value() || ! ConnectionMachine::isDue (*quickPingDueMs, nowMs))
        return;

    const auto quiet = nowMs - lastRecordMs >= quickPingsAfterMs;

    if (connection.pinPending || ! quiet || connection.isBackedOff (nowMs))
    {
        quickPingDueMs.reset();
        return;
    }

    ping();
    quickPingDueMs = nowMs + quickPingMs;
}

void ClientCore::ping()
{
    lastPingTime = millisecondClock();
    sendPing();
}

void ClientCore::reportPingLoss (juce::uint32 nowMs)
{
    const auto percent = pingLoss.lostPercent (nowMs);

    if (std::exchange (reportedLossPercent, percent) != percent && outlet.isCurrent())
        listener.pingLossChanged (percent);
}
