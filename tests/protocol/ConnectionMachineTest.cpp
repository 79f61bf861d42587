#include "protocol/ConnectionMachine.h"
#include "protocol/RCClient.h"

#include <gtest/gtest.h>

namespace
{
using State = ConnectionMachine::State;
constexpr juce::int32 now = 1000000;

struct Sent
{
    int requests = 0, pings = 0, hellos = 0;
};

Sent run (ConnectionMachine& machine, int ticks, bool showScreenShown)
{
    Sent sent;

    for (int i = 0; i < ticks; ++i)
    {
        const auto actions = machine.tick (now, showScreenShown);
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

    for (auto c : { Case { State::searching, false, 40, 4 }, Case { State::waitingForShow, false, 2, 4 },
             Case { State::showLoaded, false, 0, 4 }, Case { State::searching, true, 0, 0 },
             Case { State::waitingForShow, true, 0, 0 } })
    {
        ConnectionMachine machine;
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

        const auto actions = machine.tick (now, c.showScreenShown);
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
        EXPECT_EQ (machine.recordArrived (now), status) << (int) state;
        EXPECT_EQ (machine.livenessDeadline, now + ConnectionMachine::livenessSeconds);

        // Three seconds on, the host is still alive; one more and it is looked for.
        EXPECT_FALSE (machine.tick (now + 3, true).hello);
        EXPECT_TRUE (machine.tick (now + 4, true).hello);
    }

    // A PIN request keeps the host alive too, and pauses everything until the host announces itself.
    ConnectionMachine machine;
    machine.pinRequested (now);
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
             Case { "PIN again", [] (ConnectionMachine& m) { m.pinRequested (now); } },
             Case { "rejected", [] (ConnectionMachine& m) { m.pinRejected (now); } } })
    {
        ConnectionMachine machine;
        machine.pinRequested (now);
        machine.pinSent();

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
    EXPECT_EQ (machine.tick (seconds, false).status, ConnectionStatus::connectionFailed);
}
