/*
 * Builds the stage view's strings and urgency from a ShowState, a transport snapshot, a motion and
 * the host's silence. The second of() takes the snapshot and motion from the state's own transport
 * at nowMs and forwards them to the first. Every helper is static and depends only on its
 * arguments, so each fact can be checked alone. Thresholds pass through sane() before the urgency
 * is judged.
 */
#include "show/StageFacts.h"

StageFacts StageFacts::of (const ShowState& state, std::optional<Transport> transport, Motion motion, int silentSeconds,
    Thresholds thresholds)
{
    StageFacts facts;
    // cueText gives "-" when there is no current cue.
    facts.song = state.cueText (state.currentCue);
    facts.next = "Next: " + state.cueText (state.nextCue);
    // The place is counted from one: cue 0 of 12 songs is "Song 1 of 12".
    facts.place = placeText (state.currentCue, state.songCount());
    facts.timeLeft = timeLeftText (transport);
    facts.urgency = urgencyOf (transport, sane (thresholds));
    facts.motion = motionText (motion);
    facts.dimmed = silentSeconds >= dimmedAfterSeconds;
    // The banner is set only while dimmed, so each new count of silent seconds changes the facts
    // and the banner is drawn again.
    facts.banner = facts.dimmed ? bannerText (silentSeconds) : juce::String();
    return facts;
}

StageFacts StageFacts::of (const ShowState& state, juce::uint32 nowMs, int silentSeconds, Thresholds thresholds)
{
    const auto& transport = state.transport;
    // A transport never heard gives nothing, which the helpers show as "-" and normal urgency.
    return of (state,
        transport.heard() ? std::optional (Transport { transport.maxPosition(), transport.position() }) : std::nullopt,
        transport.motionAt (nowMs), silentSeconds, thresholds);
}

juce::String StageFacts::timeLeftText (std::optional<Transport> transport)
{
    // A length of zero or less counts as no length.
    if (! transport.has_value() || transport->maxPosition <= 0)
        return "-";

    // Positions come from the network: a huge or negative one must still give a short text.
    const auto left = juce::jlimit (0, 999 * 60 + 59, transport->maxPosition - juce::jmax (0, transport->position));
    // With maxPosition 300 and position 210, 90 s are left, giving "1:30"; the cap keeps the text
    // at most "999:59", and a position past the end gives "0:00".
    return juce::String (left / 60) + ":" + juce::String (left % 60).paddedLeft ('0', 2);
}

StageFacts::Urgency StageFacts::urgencyOf (std::optional<Transport> transport, Thresholds thresholds)
{
    if (! transport.has_value() || transport->maxPosition <= 0)
        return Urgency::normal;

    // Unlike timeLeftText, this is not clamped: a position past the end gives a negative value,
    // which counts as danger.
    const auto left = (juce::int64) transport->maxPosition - juce::jmax (0, transport->position);

    // Danger is tested first, and sane keeps warning at or above danger; with 30 and 10, 10 s left
    // is danger, 25 is warning and 31 is normal.
    if (left <= thresholds.dangerSeconds)
        return Urgency::danger;

    if (left <= thresholds.warningSeconds)
        return Urgency::warning;

    return Urgency::normal;
}

juce::String StageFacts::placeText (int currentCue, int songCount)
{
    if (currentCue < 0 || currentCue >= songCount)
        return {};

    return "Song " + juce::String (currentCue + 1) + " of " + juce::String (songCount);
}

juce::String StageFacts::motionText (Motion motion)
{
    switch (motion)
    {
        case Motion::playing: return "Playing";
        case Motion::paused: return "Paused";
        case Motion::stopped: return "Stopped";
        case Motion::unknown: break;
    }

    // Motion::unknown gives an empty text.
    return {};
}

juce::String StageFacts::bannerText (int silentSeconds)
{
    return "No reply from host for " + juce::String (silentSeconds) + " s";
}

StageFacts::Thresholds StageFacts::sane (Thresholds thresholds)
{
    thresholds.dangerSeconds = juce::jlimit (0, maxThresholdSeconds, thresholds.dangerSeconds);
    // Warning uses danger as its floor: warning 5 with danger 10 becomes 10, and anything over 600
    // becomes 600.
    thresholds.warningSeconds = juce::jlimit (thresholds.dangerSeconds, maxThresholdSeconds, thresholds.warningSeconds);
    return thresholds;
}
