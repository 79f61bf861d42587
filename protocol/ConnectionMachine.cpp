#include "protocol/ConnectionMachine.h"

ConnectionMachine::Actions ConnectionMachine::tick (juce::int32 nowSeconds, juce::uint32 nowMs, bool showScreenShown)
{
    auto actions = busyTick (nowSeconds, nowMs, showScreenShown);

    if (! isBackedOff (nowMs))
    {
        nextBackedOffMs.reset();
        return actions;
    }

    // A host silent this long is asked once a second (the statuses as before).
    const auto due = ! nextBackedOffMs.has_value() || isDue (*nextBackedOffMs, nowMs);
    backedOffHello = due ? ! backedOffHello : backedOffHello;
    actions.hello = due && backedOffHello;
    actions.ping = due && ! backedOffHello;
    actions.connectRequest = due && ! backedOffHello;
    actions.connectRequestAfterHello = due && backedOffHello;

    if (due)
        nextBackedOffMs = nowMs + backedOffMs;

    return actions;
}

ConnectionMachine::Actions ConnectionMachine::busyTick (juce::int32 nowSeconds, juce::uint32 nowMs,
    bool showScreenShown)
{
    Actions actions;

    if (pinPending)
    {
        if (pinAnswerAwaited && nextRequestMs.has_value() && isDue (*nextRequestMs, nowMs))
        {
            nextRequestMs = nowMs + pinAnswerMs;
            actions.connectRequest = true;
        }
    }
    else if (state == State::waitingForShow)
    {
        if (! nextRequestMs.has_value())
            nextRequestMs = nowMs + requestMs;

        if (isDue (*nextRequestMs, nowMs))
        {
            nextRequestMs = nowMs + requestMs;
            actions.connectRequest = true;
        }
    }
    else if (state == State::searching)
    {
        actions.connectRequest = true;
    }

    // The first ping a second after the first tick; none while the PIN card is up (the one
    // then due goes once it is gone).
    if (! nextPingMs.has_value())
        nextPingMs = nowMs + pingMs;

    if (! pinPending && isDue (*nextPingMs, nowMs))
    {
        nextPingMs = nowMs + pingMs;
        actions.ping = true;
    }

    if (pinPending)
        return actions;

    // A host that stays silent on the show screen may come back as a new process that knows
    // neither this remote nor the show it had: asking to connect again makes it announce its
    // show (a host that still knows the remote answers with the show it has, which changes
    // nothing). While waiting for a show the regular two-second requests do that already.
    const auto askAgain = state != State::waitingForShow;

    if ((juce::int64) livenessDeadline + failedAfterSeconds < nowSeconds)
    {
        actions.hello = true;
        actions.connectRequestAfterHello = askAgain;
        actions.status = ConnectionStatus::connectionFailed;
    }
    else if (livenessDeadline < nowSeconds)
    {
        actions.hello = true;
        actions.connectRequestAfterHello = askAgain;
        actions.status = ConnectionStatus::reconnecting;

        if (! showScreenShown)
            state = State::searching;
    }

    return actions;
}

std::optional<ConnectionStatus> ConnectionMachine::recordArrived (juce::int32 nowSeconds, juce::uint32 nowMs)
{
    livenessDeadline = nowSeconds + livenessSeconds;
    heardMs = nowMs;

    switch (state)
    {
        case State::showLoaded: return ConnectionStatus::connected;
        case State::waitingForShow: return ConnectionStatus::waitingForShow;
        case State::searching: break;
    }

    return std::nullopt;
}

void ConnectionMachine::pinRequested (juce::int32 nowSeconds, juce::uint32 nowMs)
{
    heardMs = nowMs;
    pinPending = true;
    pinAnswerAwaited = false;
    livenessDeadline = nowSeconds + livenessSeconds;
}

void ConnectionMachine::pinSent (juce::uint32 nowMs)
{
    pinAnswerAwaited = true;
    nextRequestMs = nowMs + pinAnswerMs;
}

void ConnectionMachine::showAnnounced (bool hasShow, juce::uint32 nowMs)
{
    const auto wasWaiting = state == State::waitingForShow;
    state = hasShow ? State::showLoaded : State::waitingForShow;

    if (state == State::waitingForShow && ! wasWaiting)
        nextRequestMs = nowMs + requestMs;
}

std::optional<juce::uint32> ConnectionMachine::nextTickInMs (juce::int32 nowSeconds, juce::uint32 nowMs,
    juce::uint32 msIntoSecond) const
{
    const auto silent = livenessDeadline < nowSeconds;

    if (isBackedOff (nowMs))
        return nextBackedOffMs.has_value() && ! isDue (*nextBackedOffMs, nowMs) ? *nextBackedOffMs - nowMs : 1u;

    // Every tick sends something then: a connection request, or hello.
    if (! pinPending && (state == State::searching || silent))
        return busyTickMs;

    std::optional<juce::uint32> next;
    const auto atLatest = [&next, nowMs] (juce::uint32 dueMs)
    {
        const auto in = isDue (dueMs, nowMs) ? 1u : dueMs - nowMs;
        next = next.has_value() ? juce::jmin (*next, in) : in;
    };

    if (pinPending)
    {
        if (pinAnswerAwaited && nextRequestMs.has_value())
            atLatest (*nextRequestMs);

        return next;
    }

    if (state == State::waitingForShow && nextRequestMs.has_value())
        atLatest (*nextRequestMs);

    atLatest (nextPingMs.value_or (nowMs + pingMs));

    // The host's liveness runs out when the seconds clock passes its deadline.
    const auto secondsLeft = (juce::uint32) ((juce::int64) livenessDeadline + 1 - nowSeconds);
    atLatest (nowMs + secondsLeft * 1000u - juce::jmin (msIntoSecond, 999u));
    return next;
}

void ConnectionMachine::pinRejected (juce::int32 nowSeconds, juce::uint32 nowMs)
{
    heardMs = nowMs;
    pinAnswerAwaited = false;
    livenessDeadline = nowSeconds + livenessSeconds;
}

void ConnectionMachine::reset()
{
    state = State::searching;
    pinPending = pinAnswerAwaited = false;
    nextRequestMs.reset();
    nextBackedOffMs.reset();
}

void ConnectionMachine::started (juce::uint32 nowMs)
{
    reset();
    heardMs = nowMs;
}
