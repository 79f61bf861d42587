#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/**
    The one moment the stage view's facts change without a record: a playing transport stands
    still when its records stop. Each record moves that moment later; restarting the timer at
    every record would wake the timer thread at every record, and never restarting it lets it
    fire while the records still flow. So a running timer is restarted only once less than
    restartBelowMs of it is left: a host that sends its transport once a second costs one
    restart a record, one that sends it ten times a second one restart in seven, and neither
    lets it fire while it plays. Message thread.
*/
class StageChangeTimer : private juce::Timer
{
public:
    explicit StageChangeTimer (std::function<void()> onDue);
    ~StageChangeTimer() override;

    /** The facts change in this many ms without a record, or never (nothing). */
    void schedule (std::optional<juce::uint32> inMs);

    static constexpr int restartBelowMs = 1000;

private:
    void timerCallback() override;

    std::function<void()> onDue;
    juce::uint32 dueAtMs = 0;
};
