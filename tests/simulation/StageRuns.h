#pragma once

#include "Stage.h"

#include <functional>
#include <map>

/**
    Many stage runs: seeds played one after another with their figures added up, a failing
    schedule shrunk to the fewest steps and the shortest length that still fail the same check,
    and one seed replayed with its trace. One thread.
*/
struct StageRuns
{
    struct Found
    {
        Schedule schedule; // shrunk
        Stage::Failure failure;
        std::size_t stepsBefore = 0;
    };

    struct Summary
    {
        Stage::Figures figures;
        std::vector<Found> failures;                  // the first of each check, shrunk
        std::map<juce::String, int> failingSchedules; // by check
        int failing = 0;
    };

    /** Plays seeds first .. first + count - 1; progress is called now and then with the count
        done. The first failure of each check is shrunk and kept. */
    static Summary run (std::uint64_t first, std::uint64_t count,
        const std::function<void (std::uint64_t done, const Summary&)>& progress = {});

    /** The shortest schedule that still fails the check this one fails. */
    static Found shrink (const Schedule& schedule, const Stage::Failure& failure);

    /** What a schedule is: its host and its steps, one a line. */
    static juce::String describe (const Schedule& schedule);
};
