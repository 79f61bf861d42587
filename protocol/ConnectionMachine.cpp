#include "protocol/ConnectionMachine.h"

ConnectionMachine::Actions ConnectionMachine::tick (juce::int32 nowSeconds, bool showScreenShown)
{
    Actions actions;

    if (pinPending)
    {
        if (pinAnswerAwaited && requestCount++ >= pinAnswerTicks - 1)
        {
            requestCount = 0;
            actions.connectRequest = true;
        }
    }
    else
    {
        if (state == State::waitingForShow)
        {
            if (requestCount++ >= requestTicks - 1)
            {
                requestCount = 0;
                actions.connectRequest = true;
            }
        }
        else if (state == State::searching)
        {
            actions.connectRequest = true;
        }
        else
        {
            requestCount = 0;
        }
    }

    if (pingCount++ >= pingTicks - 1)
    {
        pingCount = 0;
        actions.ping = ! pinPending;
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

std::optional<ConnectionStatus> ConnectionMachine::recordArrived (juce::int32 nowSeconds)
{
    livenessDeadline = nowSeconds + livenessSeconds;

    switch (state)
    {
        case State::showLoaded: return ConnectionStatus::connected;
        case State::waitingForShow: return ConnectionStatus::waitingForShow;
        case State::searching: break;
    }

    return std::nullopt;
}

void ConnectionMachine::pinRequested (juce::int32 nowSeconds)
{
    pinPending = true;
    pinAnswerAwaited = false;
    livenessDeadline = nowSeconds + livenessSeconds;
}

void ConnectionMachine::pinSent()
{
    pinAnswerAwaited = true;
    requestCount = 0;
}

void ConnectionMachine::pinRejected (juce::int32 nowSeconds)
{
    pinAnswerAwaited = false;
    livenessDeadline = nowSeconds + livenessSeconds;
}

void ConnectionMachine::reset()
{
    state = State::searching;
    pinPending = pinAnswerAwaited = false;
    requestCount = 0;
}
