/*
 * Wraps a juce::Timer that calls onDue once at a scheduled moment. schedule with nothing cancels
 * it, and a running timer is moved only once less than restartBelowMs remains.
 */
#include "show/StageChangeTimer.h"

StageChangeTimer::StageChangeTimer (std::function<void()> callback) : onDue (std::move (callback)) {}

StageChangeTimer::~StageChangeTimer()
{
    stopTimer();
}

void StageChangeTimer::schedule (std::optional<juce::uint32> inMs)
{
    if (! inMs.has_value())
    {
        stopTimer();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    // Signed difference of wrapping counters; an overdue timer comes out negative and is
    // restarted.
    if (isTimerRunning() && (juce::int32) (dueAtMs - now) >= restartBelowMs)
        return;

    // A zero delay is raised to 1 ms.
    const auto delay = juce::jmax (1u, *inMs);
    dueAtMs = now + delay;
    startTimer ((int) delay);
}

void StageChangeTimer::timerCallback()
{
    // The owner looks at the facts again and schedules what is left.
    stopTimer();
    onDue();
}
