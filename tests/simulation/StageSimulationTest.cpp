// The stage simulator's runs: the schedules that found faults in the connection (kept as they
// were shrunk, so a change to how schedules are made leaves them as they are), and ten thousand
// seeded schedules of ten simulated minutes, in four parts that CTest runs side by side.

#include "StageRuns.h"

#include <gtest/gtest.h>

namespace
{
using A = Schedule::Action;

// One schedule as it was shrunk: a description for the report, the host's kind, how many addresses
// are listed at the start, and its steps.
struct Found
{
    const char* what;
    SimHost::Kind host;
    int listed;
    std::vector<Schedule::Step> steps;
};

// The values fill step.v in order from its first slot; slots with no value keep the Step's
// defaults.
Schedule::Step at (juce::uint32 ms, A action, std::initializer_list<int> values = {})
{
    Schedule::Step step;
    step.atMs = ms;
    step.action = action;
    int i = 0;

    for (auto v : values)
        step.v[i++] = v;

    return step;
}

// The flags go into Kind in the order describe prints them. Pongs default on and the last two
// default off, so most entries give only the first three.
SimHost::Kind kind (bool repeats, bool pin, bool perAddress, bool pongs = true, bool fromSecond = false,
    bool slow = false)
{
    return { repeats, pin, perAddress, pongs, fromSecond, slow };
}

// On a failure the test is marked failed but carries on. The report gives the check, time, detail
// and the shrunk schedule, so each entry and seed reports on its own.
void expectHolds (const Schedule& schedule, const char* what)
{
    Stage stage (schedule);

    if (const auto failure = stage.run())
    {
        const auto found = StageRuns::shrink (schedule, *failure);
        ADD_FAILURE() << what << ": " << failure->check << " at " << failure->atMs << " ms: " << failure->detail << "\n"
                      << StageRuns::describe (found.schedule);
    }
}
} // namespace

TEST (StageSimulation, TheSchedulesThatFoundFaultsHoldEveryCheck)
{
    // Each entry keeps its host kind, listing and steps exactly as shrunk; Stage::perform reads
    // the step values.
    const Found found[] = {
        { "a resumed PIN sent again and lost: a dead end (known PIN not sent again)",
            kind (false, true, true, true, false, true), 2,
            { at (426996, A::laptopMoves, { 180 }), at (429812, A::partition, { 7320 }) } },
        { "the same, seen as nothing due and no card", kind (false, true, true, true, true), 2,
            { at (57133, A::conditions, { 30, 30, 0, 193, 0, 31118 }), at (74243, A::partition, { 8294 }),
                at (76085, A::laptopMoves, { 39 }) } },
        { "a PIN card answered after another request crossed the PIN: nothing due after the show came",
            kind (true, true, false, true, false, true), 2,
            { at (115457, A::demo), at (227855, A::firstGoesDead, { 0, 0 }),
                at (297214, A::conditions, { 10, 10, 297, 89, 0, 48863 }), at (298981, A::laptopMoves, { 63 }),
                at (313494, A::hostRestarts, { 0, 0, 5000 }), at (321069, A::disconnect) } },
        { "an unchanged cue state took the flag of a lost command away", kind (false, true, true, true, true), 2,
            { at (5911, A::laptopMoves, { 153 }), at (15565, A::playNext),
                at (45944, A::hostRestarts, { 0, 0, 5000 }) } },
        { "a silent host flooded", kind (true, true, true), 2, { at (46315, A::partition, { 17512 }) } },
        { "moves between two dead addresses", kind (true, false, false, false), 2,
            { at (49615, A::hostRestarts, { 1, 0, 157942 }) } },
        { "a cancelled PIN card held off the moves of the next connection", kind (true, true, false), 1,
            { at (38772, A::cancelPin), at (53657, A::firstGoesDead, { 0, 1 }),
                at (271292, A::hostRestarts, { 1, 0, 5000 }) } },
        { "\"Connected\" for seconds after the host fell silent", kind (true, false, false), 1,
            { at (185632, A::partition, { 9346 }) } },
        { "a host that says each thing once, its cue state lost", kind (false, false, false), 2,
            { at (1900, A::conditions, { 30, 30, 14, 191, 0, 44971 }), at (34121, A::playNext) } },
        { "a restarted host's cue state lost", kind (false, false, false), 1,
            { at (50414, A::partition, { 19830 }), at (133385, A::playNext),
                at (155290, A::conditions, { 50, 50, 166, 0, 4, 28370 }),
                at (230622, A::conditions, { 5, 50, 35, 0, 0, 32339 }),
                at (239358, A::hostRestarts, { 0, 0, 5000 }) } },
    };

    // Only the host, listing, steps and seed are set; the length and the other Schedule fields
    // keep their defaults.
    for (const auto& f : found)
    {
        Schedule schedule;
        schedule.host = f.host;
        schedule.listedAtStart = f.listed;
        schedule.steps = f.steps;

        // The network's own draws from a few seeds each.
        for (std::uint64_t seed = 1; seed <= 5; ++seed)
        {
            schedule.seed = seed;
            expectHolds (schedule, f.what);
        }
    }
}

// The parameter picks which quarter of the seeds an instance plays.
class StageSchedules : public ::testing::TestWithParam<int>
{};

TEST_P (StageSchedules, HoldEveryCheck)
{
    // Parts of 2500 seeds each: parameter 0 plays seeds 1 to 2500 and parameter 3 plays 7501 to
    // 10000. The parts never overlap and together cover ten thousand seeds.
    constexpr std::uint64_t perPart = 2500;
    const auto first = 1 + (std::uint64_t) GetParam() * perPart;
    const auto summary = StageRuns::run (first, perPart);
    const auto& f = summary.figures;

    // The figures are printed even when every check holds, giving the worst values seen across
    // this part's seeds.
    std::printf (
        "seeds %llu to %llu: highest rate to a silent host %d datagrams/s, longest gap to it %u ms, longest flag "
        "of a lost command %u ms, longest disagreement after a clean network %u ms, most moves in 30 s between "
        "silent addresses %d\n",
        (unsigned long long) first, (unsigned long long) (first + perPart - 1), f.highestRateToSilentHost,
        f.longestSilentGapMs, f.longestFlagMs, f.longestDisagreementMs, f.mostMovesIn30s);

    // Only the first failing schedule of each check is listed, shrunk. Shrinking copies the
    // schedule, so the seed shown is the one that failed.
    for (const auto& found : summary.failures)
        ADD_FAILURE() << found.failure.check << " at " << found.failure.atMs << " ms: " << found.failure.detail
                      << " (replay: make simulate SEED=" << found.schedule.seed << ")\n"
                      << StageRuns::describe (found.schedule);

    // This counts every failing seed, not only the ones listed. Later failures of a check that was
    // already listed still fail the test.
    EXPECT_EQ (summary.failing, 0);
}

// Range (0, 4) gives parameters 0 to 3, one test for each part.
INSTANTIATE_TEST_SUITE_P (TenThousand, StageSchedules, ::testing::Range (0, 4));
