#pragma once

#include "protocol/ConnectionStatus.h"

#include <juce_core/juce_core.h>

#include <optional>

/**
    The life of one connection as the client's tick sees it: which state it is in, when to ask
    to connect, when to ping, and when the host has been silent too long. It decides; the
    client sends. Plain logic, message thread (the caller gives the clock).
*/
class ConnectionMachine
{
public:
    enum class State
    {
        searching = 0,      // no answer yet, or lost again before the show screen came up
        waitingForShow = 1, // the host answered but has no show loaded
        showLoaded = 2
    };

    static constexpr int requestTicks = 20;       // connection requests while waiting for a show: every 2 s
    static constexpr int pingTicks = 10;          // pings: every second
    static constexpr int pinAnswerTicks = 10;     // connection requests while a PIN's answer is awaited
    static constexpr int livenessSeconds = 3;     // a host silent longer is being looked for again
    static constexpr int failedAfterSeconds = 10; // ... and after this much more, it is said to have failed

    /** What one tick asks for, in this order: a connection request, a ping, then hello (and,
        where the state calls for it, another connection request) with the status to show and
        the latency forgotten. */
    struct Actions
    {
        bool connectRequest = false;
        bool ping = false;
        bool hello = false;
        bool connectRequestAfterHello = false;
        std::optional<ConnectionStatus> status;

        bool operator== (const Actions& other) const
        {
            return connectRequest == other.connectRequest && ping == other.ping && hello == other.hello
                && connectRequestAfterHello == other.connectRequestAfterHello && status == other.status;
        }
    };

    /** One 100 ms tick at the given time in whole seconds. Off the show screen, a host silent
        past its deadline is searched for again from the start. */
    Actions tick (juce::int32 nowSeconds, bool showScreenShown);

    /** A record other than a PIN request, a rejection or a goodbye arrived: the host is alive
        until nowSeconds + livenessSeconds. Returns the status that now applies, if any. */
    std::optional<ConnectionStatus> recordArrived (juce::int32 nowSeconds);

    /** The host asks for a PIN: requests and pings pause until it announces its show. */
    void pinRequested (juce::int32 nowSeconds);

    /** A PIN went to the host. Until it answers (announces its show, asks again, rejects the
        PIN), a connection request goes every pinAnswerTicks: a paired host answers one with its
        show, so an acceptance lost on the way is not waited for without end. */
    void pinSent();

    /** The host rejected a PIN: it is alive, and still waits for one. */
    void pinRejected (juce::int32 nowSeconds);

    /** Any ShowInfo: the host is past its PIN request, if it made one. */
    void hostAnnounced() { pinPending = pinAnswerAwaited = false; }

    /** A ShowInfo that changes the show: the host has none (waitingForShow), or a new one
        (showLoaded). */
    void showAnnounced (bool hasShow) { state = hasShow ? State::showLoaded : State::waitingForShow; }

    /** A new connection start, or a client that stopped. */
    void reset();

    State state = State::searching;
    juce::int32 livenessDeadline = 0;
    bool pinPending = false;
    bool pinAnswerAwaited = false;
    int pingCount = 0;    // ticks since the last ping
    int requestCount = 0; // ticks since the last request while waiting for a show
};
