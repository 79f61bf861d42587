/*
 * Plays seeded schedules one after another through a Stage, adding each run's figures into one
 * summary. For the first failure of each check it shrinks the schedule before keeping it.
 * Shrinking replays candidates through play, a fresh stage for each, so no run carries state into
 * another. describe turns a schedule into text for reports.
 */
#include "StageRuns.h"

namespace
{
// A fresh stage for each candidate, with the trace left off, so each replay depends on the
// schedule alone.
std::optional<Stage::Failure> play (const Schedule& schedule)
{
    Stage stage (schedule);
    return stage.run();
}
} // namespace

StageRuns::Summary StageRuns::run (std::uint64_t first, std::uint64_t count,
    const std::function<void (std::uint64_t, const Summary&)>& progress)
{
    Summary summary;

    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto schedule = Schedule::generate (first + i);
        Stage stage (schedule);

        if (const auto failure = stage.run())
        {
            ++summary.failing;

            // The count is read before it is raised, so only the first failing schedule of each
            // check among these seeds is shrunk; later failures of that check only add to the
            // count.
            if (summary.failingSchedules[failure->check]++ == 0)
                summary.failures.push_back (shrink (schedule, *failure));
        }

        summary.figures.add (stage.figures());

        // Progress comes every thousand seeds and once at the end; for example, a count of 2500
        // reports at 1000, 2000 and 2500.
        if (progress != nullptr && ((i + 1) % 1000 == 0 || i + 1 == count))
            progress (i + 1, summary);
    }

    return summary;
}

StageRuns::Found StageRuns::shrink (const Schedule& schedule, const Stage::Failure& failure)
{
    // stepsBefore holds the step count before any shrinking.
    Found found { schedule, failure, schedule.steps.size() };
    // A candidate counts only if it fails the same named check; a clean run or a different check
    // rejects it. An accepted failure is written into into, so found.failure follows the latest
    // shrunk schedule's time and detail.
    const auto stillFails = [&failure] (const Schedule& candidate, Stage::Failure& into)
    {
        const auto result = play (candidate);

        if (! result.has_value() || result->check != failure.check)
            return false;

        into = *result;
        return true;
    };

    // Nothing after the failure matters: the run ends a second after it.
    found.schedule.lengthMs = juce::jmin (schedule.lengthMs, failure.atMs + 1000);
    found.schedule.steps.erase (std::remove_if (found.schedule.steps.begin(), found.schedule.steps.end(),
                                    [&] (const Schedule::Step& step) { return step.atMs > found.schedule.lengthMs; }),
        found.schedule.steps.end());

    // If cutting the tail loses the failure, shrinking starts again from the whole schedule.
    if (! stillFails (found.schedule, found.failure))
        found.schedule = schedule;

    // Steps taken away in chunks, halving the chunk when no chunk can go.
    for (auto chunk = juce::jmax ((size_t) 1, found.schedule.steps.size() / 2); chunk >= 1;)
    {
        auto removedAny = false;

        // start advances only past a chunk that had to stay; after a removal, the following steps
        // slide into the same start.
        for (size_t start = 0; start < found.schedule.steps.size();)
        {
            auto candidate = found.schedule;
            const auto end = juce::jmin (start + chunk, candidate.steps.size());
            candidate.steps.erase (candidate.steps.begin() + (long) start, candidate.steps.begin() + (long) end);

            if (stillFails (candidate, found.failure))
            {
                found.schedule = candidate;
                removedAny = true;
            }
            else
            {
                start += chunk;
            }
        }

        // A pass that removed anything repeats at the same size; only a pass with no removal
        // halves the chunk. For example, ten steps try chunks of 5, then 2, then 1, and a pass at
        // 1 with no removal ends.
        if (! removedAny)
        {
            if (chunk == 1)
                break;

            chunk /= 2;
        }
    }

    // The length is cut again because the last accepted failure may come earlier than the first
    // one did.
    found.schedule.lengthMs = juce::jmin (found.schedule.lengthMs, found.failure.atMs + 1000);
    return found;
}

juce::String StageRuns::describe (const Schedule& schedule)
{
    const auto& h = schedule.host;
    juce::String text;
    text << "seed " << juce::String ((juce::int64) schedule.seed) << ", " << juce::String (schedule.lengthMs / 1000)
         << " s, host:" << (h.repeats ? " repeats" : " says-once") << (h.wantsPin ? " pin" : "")
         << (h.pairsPerAddress ? " pairs-per-address" : "") << (h.answersPings ? "" : " no-pongs")
         << (h.answersFromSecond ? " answers-from-second" : "") << (h.slow ? " slow" : "") << ", listed "
         << schedule.listedAtStart << "\n";

    for (const auto& step : schedule.steps)
    {
        // Times are padded to seven places so the action names line up in one column.
        text << "  " << juce::String (step.atMs).paddedLeft (' ', 7) << " ms  " << Schedule::nameOf (step.action);

        for (auto v : step.v)
            text << " " << v;

        text << "\n";
    }

    return text;
}
