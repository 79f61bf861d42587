/*
 * Builds a reproducible stage schedule from a seed: host habits are drawn first, then a run of
 * timed steps up to the schedule's length, each with one action and its parameters in v. Every
 * value comes from one random stream in a fixed order of draws. Changing which draws happen, or
 * their order, changes every later step for the same seed. nameOf gives each action the label used
 * when printing a schedule.
 */
#include "Schedule.h"

#include <random>

Schedule Schedule::generate (std::uint64_t seed, juce::uint32 lengthMs)
{
    // Its own stream, apart from the network's: the same seed gives the same schedule.
    std::mt19937_64 random (seed * 0x9e3779b97f4a7c15ull + 1);
    // Yields 0 to n-1, so draw (6) indexes the six losses and draw (2) gives a 0/1 flag.
    const auto draw = [&random] (int n) { return (int) (random() % (std::uint64_t) n); };
    // True for percent of the 100 possible draws; chance (15) is true when the draw is 0 to 14.
    const auto chance = [&draw] (int percent) { return draw (100) < percent; };

    Schedule schedule;
    schedule.seed = seed;
    schedule.lengthMs = lengthMs;

    auto& host = schedule.host;
    host.repeats = chance (50);
    host.wantsPin = chance (50);
    // Per-address pairing is only drawn when the host wants a PIN, and the second draw happens
    // only then, so wantsPin decides how many draws follow.
    host.pairsPerAddress = host.wantsPin && chance (50);
    host.answersPings = ! chance (15);
    host.answersFromSecond = chance (15);
    host.slow = chance (15);
    schedule.listedAtStart = chance (60) ? 2 : 1;

    // Busy stretches and calm ones: each step's gap drawn from a few seconds up to a minute.
    const auto busy = 1 + draw (4);

    // The first step falls between 1000 and 5999 ms. Each later gap is 300 ms plus up to busy ×
    // 15000 − 1, so a schedule with busy 1 steps every 300 to 15299 ms and one with busy 4 up to
    // 60299 ms apart.
    for (juce::uint32 t = 1000 + (juce::uint32) draw (5000); t < lengthMs;
         t += 300 + (juce::uint32) draw (busy * 15000))
    {
        Step step;
        step.atMs = t;
        const auto pick = draw (100);

        // The thresholds split 100 into weights: 18 conditions, 6 partition, 5 laptop moves, 3
        // listing, 3 dead address, 4 restart, 19 play next, 5 play prev, 5 fire cue, 8 next cue
        // down, 4 wrong PIN, 4 cancel PIN, 3 disconnect, 2 demo, and the remaining 11 stranger.
        if (pick < 18)
        {
            step.action = Action::conditions;
            const int losses[] = { 0, 5, 10, 20, 30, 50 };
            step.v[0] = losses[draw (6)];
            // 70 in 100 times the loss back equals the loss out; only otherwise is a sixth value
            // drawn.
            step.v[1] = chance (70) ? step.v[0] : losses[draw (6)];
            step.v[2] = draw (4) == 0 ? 0 : draw (300);
            step.v[3] = chance (50) ? 0 : draw (200);
            step.v[4] = chance (70) ? 0 : draw (20);
            step.v[5] = 2000 + draw (60000);
        }
        else if (pick < 24)
        {
            step.action = Action::partition;
            step.v[0] = 1000 + draw (19000);
        }
        else if (pick < 29)
        {
            step.action = Action::laptopMoves;
            step.v[0] = 11 + draw (200);
        }
        else if (pick < 32)
        {
            step.action = Action::listing;
            step.v[0] = 1 + draw (2);
        }
        else if (pick < 35)
        {
            step.action = Action::firstGoesDead;
            step.v[0] = chance (50) ? 0 : 5000 + draw (60000);
            step.v[1] = draw (2); // discovery still lists it (a stale record)
        }
        else if (pick < 39)
        {
            step.action = Action::hostRestarts;
            step.v[0] = draw (2);
            step.v[1] = draw (2);
            // Mostly a restart; now and then the host's machine is off for minutes.
            const auto length = draw (10);
            // Draws 0 to 6 give a 5000 ms restart, 7 and 8 between 500 and 30499 ms, and 9 between
            // 60000 and 179999 ms.
            step.v[2] = length < 7 ? 5000 : length < 9 ? 500 + draw (30000) : 60000 + draw (120000);
        }
        else if (pick < 58)
        {
            step.action = Action::playNext;
        }
        else if (pick < 63)
        {
            step.action = Action::playPrev;
        }
        else if (pick < 68)
        {
            step.action = Action::fireCue;
            step.v[0] = draw (SimHost::songCount);
        }
        else if (pick < 76)
        {
            step.action = Action::nextCueDown;
        }
        else if (pick < 80)
        {
            step.action = Action::wrongPin;
        }
        else if (pick < 84)
        {
            step.action = Action::cancelPin;
        }
        else if (pick < 87)
        {
            step.action = Action::disconnect;
        }
        else if (pick < 89)
        {
            step.action = Action::demo;
        }
        else
        {
            step.action = Action::stranger;
            step.v[0] = draw (4);
        }

        schedule.steps.push_back (step);
    }

    return schedule;
}

const char* Schedule::nameOf (Action action)
{
    switch (action)
    {
        case Action::conditions: return "conditions";
        case Action::partition: return "partition";
        case Action::laptopMoves: return "laptop-moves";
        case Action::listing: return "listing";
        case Action::firstGoesDead: return "first-address-dead";
        case Action::hostRestarts: return "host-restarts";
        case Action::playNext: return "play-next";
        case Action::playPrev: return "play-prev";
        case Action::fireCue: return "fire-cue";
        case Action::nextCueDown: return "next-cue-down";
        case Action::wrongPin: return "wrong-pin";
        case Action::cancelPin: return "cancel-pin";
        case Action::disconnect: return "disconnect";
        case Action::demo: return "demo";
        case Action::stranger: return "stranger";
    }

    // Reached only for a value outside the enumerators, since every case above returns.
    return "?";
}
