// The client's time: its one tick, armed for the earliest thing due (a ping, a connection
// request, the host's liveness, what the screens need), and the pings that watch the host.

#include "protocol/RCClient.h"

void RCClient::startTicking()
{
    ticking = true;
    armTick (ConnectionMachine::busyTickMs);
}

void RCClient::stopTicking()
{
    ticking = false;
    stopTimer();
}

void RCClient::armTick (juce::uint32 ms)
{
    tickDueMs = millisecondClock() + ms;
    startTimer ((int) juce::jmax (1u, ms));
}

void RCClient::wakeWithin (juce::uint32 ms)
{
    if (! ticking || stopped.load())
        return;

    // No later than the tick armed: re-arming would wake the timer thread for nothing.
    if (isTimerRunning() && ConnectionMachine::isDue (tickDueMs, millisecondClock() + ms))
        return;

    armTick (ms);
}

void RCClient::scheduleNextTick (std::optional<juce::uint32> listenerDueMs)
{
    if (! ticking || stopped.load())
        return;

    const auto nowMs = millisecondClock();
    auto next = connection.nextTickInMs (clock(), nowMs, msIntoSecond());

    const auto atLatest = [&next] (juce::uint32 in) { next = next.has_value() ? juce::jmin (*next, in) : in; };

    if (listenerDueMs.has_value())
        atLatest (*listenerDueMs);

    if (next.has_value())
        armTick (*next);
    else
        stopTimer(); // only the operator moves things on now (wakeWithin)
}

juce::uint32 RCClient::steadyMsIntoSecond()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return (juce::uint32) (std::chrono::duration_cast<std::chrono::milliseconds> (since).count() % 1000);
}

void RCClient::timerCallback()
{
    if (stopped.load())
        return;

    std::optional<juce::uint32> listenerDue;

    if (listener.isShowScreenShown())
    {
        const auto now = millisecondClock();
        listenerDue = listener.hostTick (now, now - lastRecordMs);
    }

    const auto nowMs = millisecondClock();
    updateIgnoredRecords (nowMs);
    inUseSilent = isHostSilent();

    const auto actions = connection.tick (clock(), nowMs, listener.isShowScreenShown());

    if ((actions.connectRequest || actions.connectRequestAfterHello) && isHostSilent())
        chooseLocalAddressAgain (nowMs);

    if (actions.connectRequest)
        sendConnectRequest();

    if (actions.ping)
    {
        // On a link that has lost no ping of late, a ping's answer is watched for only after the
        // last one went unanswered: the watch ends with each answer, and each costs the timer
        // thread a wake-up for nothing (a stopped show screen's largest share).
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

    if (actions.status.has_value() && isCurrent())
    {
        listener.connectionStatusChanged (*actions.status);
        listener.latencyChanged (-1);
    }

    reportPingLoss (nowMs);
    scheduleNextTick (listenerDue);
}

void RCClient::watchForAnswer (juce::uint32 nowMs)
{
    // Any record from the host stops the watch (handleIncoming), so a ping answered in time
    // costs no tick of its own: the watch ends before it comes due.
    if (connection.pinPending || quickPings.isTimerRunning())
        return;

    const auto quietFor = nowMs - lastRecordMs;
    const auto quietEnoughIn = quickPingsAfterMs - juce::jmin (quickPingsAfterMs, quietFor);
    quickPings.startTimer ((int) juce::jmax ((juce::uint32) quickPingMs, quietEnoughIn));
}

void RCClient::QuickPings::timerCallback()
{
    const auto quiet = client.millisecondClock() - client.lastRecordMs >= quickPingsAfterMs;

    if (client.stopped.load() || client.connection.pinPending || ! quiet)
    {
        stopTimer();
        return;
    }

    client.ping();

    if (getTimerInterval() != quickPingMs)
        startTimer (quickPingMs);
}

void RCClient::ping()
{
    lastPingTime = juce::Time::getMillisecondCounter();
    sendPing();
}

void RCClient::reportPingLoss (juce::uint32 nowMs)
{
    const auto percent = pingLoss.lostPercent (nowMs);

    if (std::exchange (reportedLossPercent, percent) != percent && isCurrent())
        listener.pingLossChanged (percent);
}
