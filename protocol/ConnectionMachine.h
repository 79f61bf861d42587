#pragma once

#include "protocol/ConnectionStatus.h"

#include <juce_core/juce_core.h>

#include <optional>

/**
    The life of one connection as the client's tick sees it: which state it is in, when to ask
    to connect, when to ping, and when the host has been silent too long; and how long the
    client may sleep before its next tick has anything to do (it ticks every 100 ms only while
    it searches for the host or the host is silent). It decides; the client sends. Plain logic,
    message thread (the caller gives the clocks: whole seconds for the host's liveness, a
    millisecond clock for the rest).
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

    static constexpr juce::uint32 busyTickMs = 100;   // searching, or the host silent: a tick every 100 ms
    static constexpr juce::uint32 requestMs = 2000;   // connection requests while waiting for a show
    static constexpr juce::uint32 pingMs = 1000;      // pings
    static constexpr juce::uint32 pinAnswerMs = 1000; // connection requests while a PIN's answer is awaited
    static constexpr int livenessSeconds = 3;         // a host silent longer is being looked for again
    static constexpr int failedAfterSeconds = 10;     // ... and after this much more, it is said to have failed

    /** A host that has said nothing for backOffAfterMs (or never answered) is asked again only
        once every backedOffMs, with a connection request and, in turn, hello or a ping (which
        proves an address of a host that answers from another): a host that is gone is not
        flooded, and one that comes back is found within a second. */
    static constexpr juce::uint32 backOffAfterMs = 10000;
    static constexpr juce::uint32 backedOffMs = 1000;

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

    /** A tick at the given time, in whole seconds and in milliseconds: what is due. Off the
        show screen, a host silent past its deadline is searched for again from the start. */
    Actions tick (juce::int32 nowSeconds, juce::uint32 nowMs, bool showScreenShown);

    /** How long after a tick at this time the next one has something to do; none while only
        the operator can move things on (the PIN card is up, its PIN not sent).
        msIntoSecond: how far the seconds clock is into its current second. */
    std::optional<juce::uint32> nextTickInMs (juce::int32 nowSeconds, juce::uint32 nowMs,
        juce::uint32 msIntoSecond) const;

    /** A record other than a PIN request, a rejection or a goodbye arrived: the host is alive
        until nowSeconds + livenessSeconds. Returns the status that now applies, if any. */
    std::optional<ConnectionStatus> recordArrived (juce::int32 nowSeconds, juce::uint32 nowMs);

    /** The host asks for a PIN: requests and pings pause until it announces its show. */
    void pinRequested (juce::int32 nowSeconds, juce::uint32 nowMs);

    /** A PIN went to the host. Until it answers (announces its show, asks again, rejects the
        PIN), a connection request goes every pinAnswerMs: a paired host answers one with its
        show, so an acceptance lost on the way is not waited for without end. */
    void pinSent (juce::uint32 nowMs);

    /** The host rejected a PIN: it is alive, and still waits for one. */
    void pinRejected (juce::int32 nowSeconds, juce::uint32 nowMs);

    /** Any ShowInfo: the host is past its PIN request, if it made one. */
    void hostAnnounced() { pinPending = pinAnswerAwaited = false; }

    /** A ShowInfo that changes the show: the host has none (waitingForShow: asked again every
        requestMs from now), or a new one (showLoaded). */
    void showAnnounced (bool hasShow, juce::uint32 nowMs);

    /** Any record of the host's arrived (from whichever of its addresses): it is not silent. */
    void heard (juce::uint32 nowMs) { heardMs = nowMs; }

    /** A new connection start, or a client that stopped. */
    void reset();

    /** A connection starts now: the host's silence is counted from here. */
    void started (juce::uint32 nowMs);

    /** Whether the host has said nothing for backOffAfterMs, outside a PIN exchange. */
    bool isBackedOff (juce::uint32 nowMs) const
    {
        return ! pinPending && heardMs.has_value() && nowMs - *heardMs >= backOffAfterMs;
    }

    State state = State::searching;

private:
    /** What a tick calls for before the back-off is taken into account. */
    Actions busyTick (juce::int32 nowSeconds, juce::uint32 nowMs, bool showScreenShown);

public:
    juce::int32 livenessDeadline = 0;
    bool pinPending = false;
    bool pinAnswerAwaited = false;
    std::optional<juce::uint32> nextPingMs;      // set at the first tick
    std::optional<juce::uint32> nextRequestMs;   // while waiting for a show or a PIN's answer
    std::optional<juce::uint32> heardMs;         // when the host last said anything, or the start
    std::optional<juce::uint32> nextBackedOffMs; // the next request to a silent host
    bool backedOffHello = false;                 // hello with it this time, else a ping

    /** Whether a time of the wrapping millisecond clock has come. */
    static bool isDue (juce::uint32 dueMs, juce::uint32 nowMs) { return (juce::int32) (nowMs - dueMs) >= 0; }
};
