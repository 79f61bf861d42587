/*
 * Checks TransportMotion, which tells playing, paused, stopped or unknown from the positions it
 * has been given and the millisecond times they arrived. Each case feeds its records into a fresh
 * instance and then asks at one moment.
 */
#include "show/TransportMotion.h"

#include <gtest/gtest.h>

TEST (TransportMotion, PlayingPausedOrStoppedFromThePositionsAndWhenTheyCame)
{
    using Motion = TransportMotion::Motion;

    struct Record
    {
        int position;
        juce::uint32 atMs;
    };

    struct Case
    {
        const char* what;
        std::vector<Record> records;
        juce::uint32 askedAtMs;
        Motion motion;
    };

    // Playing here means positions rising by one at one-second spacing, and it lasts movingForMs
    // after the last rise. A seek, a step back or a repeated position reads as paused, and
    // position 0 as stopped.
    const Case cases[] = {
        { "nothing heard", {}, 0, Motion::unknown },
        { "one record inside the song", { { 150, 0 } }, 10, Motion::paused },
        { "one record at the start", { { 0, 0 } }, 10, Motion::stopped },
        { "a record a second, advancing", { { 150, 0 }, { 151, 1000 }, { 152, 2000 } }, 2500, Motion::playing },
        { "the records stopped coming", { { 150, 0 }, { 151, 1000 } }, 1000 + TransportMotion::movingForMs,
            Motion::paused },
        { "the same position again", { { 150, 0 }, { 151, 1000 }, { 151, 2000 } }, 2000 + TransportMotion::movingForMs,
            Motion::paused },
        { "a seek forward is not playing", { { 10, 0 }, { 150, 1000 } }, 1100, Motion::paused },
        { "a step back is not playing", { { 150, 0 }, { 149, 1000 } }, 1100, Motion::paused },
        { "a stop", { { 150, 0 }, { 151, 1000 }, { 0, 1500 } }, 1600, Motion::stopped },
        { "across the counter's wrap", { { 150, 0xfffffc00u }, { 151, 200 } }, 400, Motion::playing },
    };

    // In the wrap case the first time lies 1024 ms before the 32-bit counter wraps, so the record
    // stamped 200 came 1224 ms later and still counts as advancing.
    for (const auto& c : cases)
    {
        TransportMotion motion;

        for (auto& r : c.records)
            motion.arrived (240, r.position, r.atMs);

        EXPECT_EQ (motion.motionAt (c.askedAtMs), c.motion) << c.what;
    }

    // While playing it says when it will count as standing still: the one change no record brings.
    TransportMotion playing;
    playing.arrived (240, 150, 0);
    playing.arrived (240, 151, 1000);
    // At 1100 ms, 100 ms after the last rise, it counts as still in movingForMs - 100; at the
    // deadline itself there is nothing left to wait for.
    EXPECT_EQ (playing.stillInMs (1100), std::optional<juce::uint32> (TransportMotion::movingForMs - 100));
    EXPECT_FALSE (playing.stillInMs (1000 + TransportMotion::movingForMs).has_value());
}
