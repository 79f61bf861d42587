#include "protocol/HostAddresses.h"

// Differences of the unsigned clock stay right across its wrap.

void HostAddresses::start (const juce::String& address, juce::uint32 nowMs)
{
    *this = {};
    current = address;
    movedAtMs = nowMs;
}

void HostAddresses::answered (const juce::String& address, juce::uint32 nowMs)
{
    answers[address] = nowMs;

    if (address == current)
        triedInThisSilence.clear();
}

std::optional<juce::uint32> HostAddresses::lastAnswer (const juce::String& address) const
{
    const auto found = answers.find (address);
    return found != answers.end() ? std::optional<juce::uint32> (found->second) : std::nullopt;
}

bool HostAddresses::answeredWithin (juce::uint32 nowMs, juce::uint32 periodMs) const
{
    const auto last = lastAnswer (current);
    return last.has_value() && nowMs - *last < periodMs;
}

void HostAddresses::moveTo (const juce::String& address, juce::uint32 nowMs)
{
    previous = current;
    current = address;
    movedAtMs = nowMs;
}

juce::String HostAddresses::choose (const juce::StringArray& listed) const
{
    // The address that answered last first, then those that never did in the order discovery
    // lists them; one already tried in this silence only when nothing else is left.
    juce::String best;
    std::optional<juce::uint32> bestAnswer;
    bool bestTried = true;

    for (const auto& address : listed)
    {
        if (address.isEmpty() || address == current)
            continue;

        const auto tried = triedInThisSilence.contains (address);
        const auto answer = lastAnswer (address);
        const auto better = best.isEmpty() || (bestTried && ! tried)
            || (bestTried == tried && answer.has_value()
                && (! bestAnswer.has_value() || (juce::int32) (*answer - *bestAnswer) > 0));

        if (better)
        {
            best = address;
            bestAnswer = answer;
            bestTried = tried;
        }
    }

    return best;
}

HostAddresses::Step HostAddresses::step (juce::uint32 nowMs, const juce::StringArray& listed, bool holdOff)
{
    Step result;
    const auto last = lastAnswer (current);
    const auto answeredSinceMove = last.has_value() && (juce::int32) (*last - movedAtMs) >= 0;

    if (onTrial && answeredSinceMove)
    {
        onTrial = false;
        result.confirmed = current;
    }

    if (holdOff)
        return result;

    // A move that found no answer in time is taken back: the address before it may well be
    // the one that comes back (a brief drop), and it has had the longest to do so.
    if (onTrial && nowMs - movedAtMs >= trialMs)
    {
        onTrial = false;
        triedInThisSilence.addIfNotAlreadyThere (current);

        if (! goesBackAfterTrial)
            return result;

        const auto back = previous;
        moveTo (back, nowMs);
        result.moveTo = back;
        return result;
    }

    if (onTrial)
        return result;

    // Silent for long enough since it last answered (or since it became the one in use).
    const auto silentSince = answeredSinceMove ? *last : movedAtMs;

    if (nowMs - silentSince < moveAfterSilentMs)
        return result;

    const auto next = choose (listed);

    if (next.isEmpty())
        return result;

    const auto retry = triedInThisSilence.contains (next);

    if (retry && nowMs - movedAtMs < retryTriedAfterMs)
        return result;

    // The address left behind was silent all this while: tried in this silence too.
    triedInThisSilence.addIfNotAlreadyThere (current);
    moveTo (next, nowMs);
    onTrial = true;
    goesBackAfterTrial = ! retry;
    result.moveTo = next;
    return result;
}
