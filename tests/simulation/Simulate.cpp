// make simulate SEEDS=N: N stage schedules from seed 1 (or FIRST), a progress line as they go,
// each failure shrunk and printed with its seed. make simulate SEED=S: one schedule replayed
// with its steps and its trace.

#include "StageRuns.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Prints the run's measured worst cases, then how many times each check was judged, named from
// checkNames by index.
void printFigures (const Stage::Figures& f)
{
    std::printf ("figures: highest rate to a silent host %d datagrams/s; longest gap to a silent host %u ms; "
                 "longest flag of a lost command %u ms; longest disagreement after a clean network %u ms; "
                 "most moves in 30 s between silent addresses %d\n",
        f.highestRateToSilentHost, f.longestSilentGapMs, f.longestFlagMs, f.longestDisagreementMs, f.mostMovesIn30s);

    for (size_t i = 0; i < f.checked.size(); ++i)
        std::printf ("  %-24s judged %d times\n", Stage::Figures::checkNames[i], f.checked[i]);
}

void printFound (const StageRuns::Found& found)
{
    // The printed seed reproduces the failure, because replay generates the same schedule from it
    // and shrinks it again.
    std::printf ("FAILED %s at %u ms: %s\nshrunk from %zu to %zu steps; replay: make simulate SEED=%llu\n%s",
        found.failure.check.toRawUTF8(), found.failure.atMs, found.failure.detail.toRawUTF8(), found.stepsBefore,
        found.schedule.steps.size(), (unsigned long long) found.schedule.seed,
        StageRuns::describe (found.schedule).toRawUTF8());
}

int replay (std::uint64_t seed)
{
    // The seed determines both the schedule and the network's random stream, so a replay runs
    // exactly as it did in the batch.
    const auto schedule = Schedule::generate (seed);
    Stage stage (schedule);
    const auto failure = stage.run();

    if (! failure.has_value())
    {
        std::printf ("%sseed %llu holds every check\n", StageRuns::describe (schedule).toRawUTF8(),
            (unsigned long long) seed);
        printFigures (stage.figures());
        return 0;
    }

    const auto found = StageRuns::shrink (schedule, *failure);
    // The shrunk schedule is run a second time with keepTrace on, so its trace can be printed.
    Stage shrunk (found.schedule, true);
    shrunk.run();

    for (const auto& line : shrunk.trace())
        std::printf ("%s\n", line.toRawUTF8());

    printFound (found);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::uint64_t seeds = 10000, first = 1;
    std::optional<std::uint64_t> one;

    // Arguments are read as flag-value pairs. An unknown flag is skipped along with its value, and
    // a final flag with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        // strtoull gives 0 for text that is not a number, so "--seeds x" runs no schedules.
        const auto value = std::strtoull (argv[i + 1], nullptr, 10);

        // --skip can be given more than once; each name is added to Stage::skipped.
        if (std::strcmp (argv[i], "--seeds") == 0)
            seeds = value;
        else if (std::strcmp (argv[i], "--first") == 0)
            first = value;
        else if (std::strcmp (argv[i], "--seed") == 0)
            one = value;
        else if (std::strcmp (argv[i], "--skip") == 0)
            Stage::skipped.insert (argv[i + 1]);
    }

    // A single seed takes precedence over any batch arguments.
    if (one.has_value())
        return replay (*one);

    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&started]
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(); };

    // The callback rewrites the one progress line with a carriage return, and the flush makes it
    // visible without a newline.
    const auto summary = StageRuns::run (first, seeds,
        [&] (std::uint64_t done, const StageRuns::Summary& sofar)
        {
            std::printf ("\r%llu/%llu schedules, %zu failing, %.1f s", (unsigned long long) done,
                (unsigned long long) seeds, (size_t) sofar.failing, elapsed());
            std::fflush (stdout);
        });

    // The simulated minutes per schedule are printed as the constant 10, not read from any
    // schedule.
    std::printf ("\n%llu schedules of %u simulated minutes in %.1f s\n", (unsigned long long) seeds, 10u, elapsed());
    printFigures (summary.figures);

    for (const auto& [check, count] : summary.failingSchedules)
        std::printf ("check %s failed in %d schedules\n", check.toRawUTF8(), count);

    for (const auto& found : summary.failures)
        printFound (found);

    // Exits with 1 when any schedule failed, so the caller sees the failure.
    return summary.failures.empty() ? 0 : 1;
}
