#include "protocol/ConnectionMachine.h"
#include "protocol/RCClient.h"

#include <gtest/gtest.h>

namespace
{
using State = ConnectionMachine::State;
constexpr juce::int32 now = 1000000;
constexpr juce::uint32 nowMs = 4000000000u; // near the millisecond clock's wrap

struct Sent
{
    int requests = 0, pings = 0, hellos = 0;
};

/** Ticks every 100 ms from nowMs + 100 (as a busy client would), the seconds clock standing. */
Sent run (ConnectionMachine& machine, int ticks, bool showScreenShown)
{
    Sent sent;

    for (int i = 0; i < ticks; ++i)
    {
        const auto actions = machine.tick (now, nowMs + 100u * (juce::uint32) (i + 1), showScreenShown);
        sent.requests += (actions.connectRequest ? 1 : 0) + (actions.connectRequestAfterHello ? 1 : 0);
        sent.pings += actions.ping ? 1 : 0;
        sent.hellos += actions.hello ? 1 : 0;
    }

    return sent;
}
} // namespace

TEST (ConnectionMachine, RequestsAndPingsOfAHostThatAnswers)
{
    struct Case
    {
        State state;
        bool pinPending;
        int requestsIn40Ticks, pingsIn40Ticks;
    };

    // In 4 s: the first ping a second after the first tick (at 1.1, 2.1 and 3.1 s); a request
    // every 2 s from the host's answer without a show.
    for (auto c : { Case { State::searching, false, 40, 3 }, Case { State::waitingForShow, false, 2, 3 },
             Case { State::showLoaded, false, 0, 3 }, Case { State::searching, true, 0, 0 },
             Case { State::waitingForShow, true, 0, 0 } })
    {
        ConnectionMachine machine;

        // Waiting for a show from the host's answer now: its requests every 2 s from then.
        if (c.state == State::waitingForShow)
            machine.showAnnounced (false, nowMs);
        else
            machine.state = c.state;

        machine.pinPending = c.pinPending;
        machine.livenessDeadline = now + 100;

        const auto sent = run (machine, 40, true);
        EXPECT_EQ (sent.requests, c.requestsIn40Ticks) << (int) c.state << " pin " << c.pinPending;
        EXPECT_EQ (sent.pings, c.pingsIn40Ticks) << (int) c.state << " pin " << c.pinPending;
        EXPECT_EQ (sent.hellos, 0);
        EXPECT_EQ (machine.state, c.state);
    }
}

TEST (ConnectionMachine, ASilentHostIsLookedForAgainThenSaidToHaveFailed)
{
    struct Case
    {
        State state;
        int secondsPastDeadline;
        bool showScreenShown, pinPending;
        bool hello, requestAfterHello;
        std::optional<ConnectionStatus> status;
        State stateAfter;
    };

    const auto reconnecting = ConnectionStatus::reconnecting, failed = ConnectionStatus::connectionFailed;

    const Case cases[] = {
        { State::showLoaded, 0, true, false, false, false, std::nullopt, State::showLoaded },
        { State::showLoaded, 1, true, false, true, true, reconnecting, State::showLoaded },
        { State::showLoaded, 1, false, false, true, true, reconnecting, State::searching },
        { State::waitingForShow, 1, true, false, true, false, reconnecting, State::waitingForShow },
        { State::searching, 10, false, false, true, true, reconnecting, State::searching },
        { State::showLoaded, 11, true, false, true, true, failed, State::showLoaded },
        { State::waitingForShow, 11, true, false, true, false, failed, State::waitingForShow },
        { State::showLoaded, 100, true, true, false, false, std::nullopt, State::showLoaded },
    };

    for (const auto& c : cases)
    {
        ConnectionMachine machine;
        machine.state = c.state;
        machine.pinPending = c.pinPending;
        machine.livenessDeadline = now - c.secondsPastDeadline;

        const auto actions = machine.tick (now, nowMs, c.showScreenShown);
        const auto description = juce::String ((int) c.state) + " +" + juce::String (c.secondsPastDeadline) + " s";
        EXPECT_EQ (actions.hello, c.hello) << description;
        EXPECT_EQ (actions.connectRequestAfterHello, c.requestAfterHello) << description;
        EXPECT_EQ (actions.status, c.status) << description;
        EXPECT_EQ (machine.state, c.stateAfter) << description;
    }
}

TEST (ConnectionMachine, ARecordKeepsTheHostAliveAndSaysWhatApplies)
{
    const std::pair<State, std::optional<ConnectionStatus>> cases[] = {
        { State::searching, std::nullopt },
        { State::waitingForShow, ConnectionStatus::waitingForShow },
        { State::showLoaded, ConnectionStatus::connected },
    };

    for (auto [state, status] : cases)
    {
        ConnectionMachine machine;
        machine.state = state;
        EXPECT_EQ (machine.recordArrived (now, nowMs), status) << (int) state;
        EXPECT_EQ (machine.livenessDeadline, now + ConnectionMachine::livenessSeconds);

        // Three seconds on, the host is still alive; one more and it is looked for.
        EXPECT_FALSE (machine.tick (now + 3, nowMs, true).hello);
        EXPECT_TRUE (machine.tick (now + 4, nowMs, true).hello);
    }

    // A PIN request keeps the host alive too, and pauses everything until the host announces itself.
    ConnectionMachine machine;
    machine.pinRequested (now, nowMs);
    EXPECT_TRUE (machine.pinPending);
    EXPECT_EQ (run (machine, 40, false).requests, 0);
    machine.hostAnnounced();
    EXPECT_FALSE (machine.pinPending);
}

TEST (ConnectionMachine, AfterAPinTheHostIsAskedAgainEverySecondUntilItAnswers)
{
    // An acceptance lost on the way would leave the remote waiting for ever: a paired host
    // answers a connection request with its show. Its answers end the asking.
    struct Case
    {
        const char* answer;
        void (*answered) (ConnectionMachine&);
    };

    for (auto c : { Case { "show", [] (ConnectionMachine& m) { m.hostAnnounced(); } },
             Case { "PIN again", [] (ConnectionMachine& m) { m.pinRequested (now, nowMs); } },
             Case { "rejected", [] (ConnectionMachine& m) { m.pinRejected (now, nowMs); } } })
    {
        ConnectionMachine machine;
        machine.pinRequested (now, nowMs);
        machine.pinSent (nowMs);

        const auto sent = run (machine, 40, false);
        EXPECT_EQ (sent.requests, 4) << c.answer;
        EXPECT_EQ (sent.pings, 0) << c.answer;
        EXPECT_EQ (sent.hellos, 0) << c.answer;

        c.answered (machine);
        EXPECT_EQ (run (machine, 40, false).requests, machine.pinPending ? 0 : 40) << c.answer;
    }
}

TEST (ConnectionMachine, TheClientsSteadyClockFindsAHostNeverHeardLongSilent)
{
    // The client's seconds come from a steady clock (a wall clock set back would hold up the
    // reconnection for the size of the step). Counted from the system's start, they are offset
    // so that a host never heard (a deadline of 0) is past every time-out from the first tick,
    // as it was with the wall clock, however recently the machine started.
    const auto seconds = RCClient::steadySeconds();
    EXPECT_GT ((juce::int64) seconds,
        (juce::int64) ConnectionMachine::livenessSeconds + ConnectionMachine::failedAfterSeconds);

    ConnectionMachine machine;
    EXPECT_EQ (machine.tick (seconds, 0, false).status, ConnectionStatus::connectionFailed);
}

TEST (ConnectionMachine, TheTickSleepsUntilSomethingIsDue)
{
    // A client that sleeps as long as the machine says, on the show screen, the host heard at
    // the start of a second and then never again; a second run with a PIN. What it sent, when
    // (ms from the first tick), and how often it woke.
    struct Case
    {
        const char* what;
        State state;
        bool pinSent;
        std::string sent; // "ping 1000, ..." until 4.2 s
        int ticks;
    };

    const Case cases[] = {
        { "a show loaded: a ping each second; the host silent past its 3 s from 4 s, then every 100 ms",
            State::showLoaded, false,
            "ping 1000, ping 2000, ping 3000, ping 4000, hello 4000, request 4000, hello 4100, request 4100, "
            "hello 4200, request 4200",
            6 },
        { "waiting for a show: a request every 2 s besides", State::waitingForShow, false,
            "ping 1000, request 2000, ping 2000, ping 3000, request 4000, ping 4000, hello 4000, hello 4100, hello "
            "4200",
            6 },
        { "a PIN sent: a request every second, nothing else", State::searching, true,
            "request 1000, request 2000, request 3000, request 4000, request 5000", 5 },
    };

    for (const auto& c : cases)
    {
        ConnectionMachine machine;
        const juce::uint32 startMs = nowMs;

        if (c.pinSent)
        {
            machine.pinRequested (now, nowMs);
            machine.pinSent (startMs);
        }
        else
        {
            machine.showAnnounced (c.state == State::showLoaded, startMs);
            machine.recordArrived (now, nowMs);
        }

        std::string sent;
        const auto note = [&sent] (const char* what, juce::uint32 at)
        { sent += (sent.empty() ? "" : ", ") + std::string (what) + " " + std::to_string (at); };

        int ticks = 0;
        juce::uint32 at = 0;
        machine.tick (now, startMs, true); // the first tick sets the pings' pace

        while (at < 4200)
        {
            const auto next = machine.nextTickInMs (now + (juce::int32) (at / 1000), startMs + at, at % 1000);
            ASSERT_TRUE (next.has_value()) << c.what;
            ASSERT_GT (*next, 0u) << c.what;
            at += *next;
            ++ticks;

            const auto actions = machine.tick (now + (juce::int32) (at / 1000), startMs + at, true);

            // In the order the client sends them.
            if (actions.connectRequest)
                note ("request", at);

            if (actions.ping)
                note ("ping", at);

            if (actions.hello)
                note ("hello", at);

            if (actions.connectRequestAfterHello)
                note ("request", at);
        }

        EXPECT_EQ (sent, c.sent) << c.what;
        EXPECT_EQ (ticks, c.ticks) << c.what;
    }

    // The PIN card up, its PIN not sent: nothing is due until the operator acts.
    ConnectionMachine waiting;
    waiting.pinRequested (now, nowMs);
    EXPECT_FALSE (waiting.nextTickInMs (now, nowMs, 0).has_value());
}
