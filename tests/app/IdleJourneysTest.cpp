// The running program left alone on the show screen, against a stopped host: it sleeps until
// something is due (a ping a second and its pong), judged by the wake-ups of all its threads
// read from /proc.

#include "support/JourneyFixture.h"
#include "support/ThreadUsage.h"

#include <csignal>

namespace
{
/** A suite of its own: each test program has its own copy of the journeys' fixture. */
class IdleJourneys : public Journeys
{};
} // namespace

TEST_F (IdleJourneys, TheShowScreenOfAStoppedHostSleeps)
{
    connectByTyping();

    // What the connection's start brings (the table reaching the page, the first cue states)
    // is over; the first ping's time-outs too.
    std::this_thread::sleep_for (4s);

    const auto pid = program->getPid();
    const auto all = [] (const std::string&) { return true; };
    const auto before = ThreadUsage::of (pid, all);
    std::this_thread::sleep_for (10s);
    const auto woken = (ThreadUsage::of (pid, all) - before).wakeUps;

    // A tick every 100 ms alone costs 20 a second (the timer thread and the message thread);
    // what is due costs a few: a ping and its pong each second.
    std::cout << "the program's threads woke " << woken / 10.0 << " times a second on the show screen" << std::endl;
    EXPECT_LT (woken, 200) << "under 20 a second over 10 s";

    // Asleep, it still notices a host that goes silent: "No reply" from 2.5 s of silence.
    EXPECT_FALSE (noReplyShown());
    ASSERT_EQ (::kill (simulator->getPid(), SIGSTOP), 0);
    const auto stoppedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE (eventually ([&] { return noReplyShown(); }, 5s));
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - stoppedAt);
    ::kill (simulator->getPid(), SIGCONT);
    // The host's last word (a pong) came up to a second before it stopped: the sign is due
    // 1.5 to 2.5 s after, at once (waiting for the next ping's tick would make it up to a second late).
    EXPECT_GE (after.count(), 1400) << "not before the host was silent";
    EXPECT_LE (after.count(), 2900) << "\"No reply\" in time";
    EXPECT_TRUE (eventually ([&] { return ! noReplyShown(); }, 5s)) << "gone once the host answers";
}
