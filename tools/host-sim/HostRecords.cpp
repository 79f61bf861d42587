/*
 * Builds each record the simulated host sends from a PlayerState, using MessageRecord::build with
 * text-valued properties. When no show is loaded, the records that depend on one fall back to
 * empty values: ShowInfo has an empty name and Size 0, the cue table is "[]", and the hot-cue list
 * has Size 0. announcement strings the builders together in the order a remote that has just been
 * taken on receives them.
 */
#include "tools/host-sim/HostRecords.h"

// Rows are named S0, S1, … in song order, and Size equals the number of rows.
juce::ValueTree HostRecords::showInfo (const juce::String& hostName, const PlayerState& player)
{
    auto* show = player.getShow();

    auto record = MessageRecord::build (RCType::ShowInfo,
        { { "HostName", hostName }, { "ShowID", juce::String (player.getShowId()) },
            { "ShowName", show != nullptr ? show->name : juce::String() },
            { "Size", juce::String (show != nullptr ? show->size() : 0) } });

    if (show != nullptr)
    {
        for (int i = 0; i < show->size(); ++i)
        {
            juce::ValueTree row ("S" + juce::String (i));
            row.setProperty ("SID", juce::String (show->songs[(size_t) i].id), nullptr);
            row.setProperty ("SN", show->songs[(size_t) i].name, nullptr);
            record.appendChild (row, nullptr);
        }
    }

    return record;
}

juce::ValueTree HostRecords::cueTable (const PlayerState& player)
{
    auto* show = player.getShow();
    auto& loop = player.getLoop();
    // The loop's song cue reaches the document only while the loop is enabled, and -1 otherwise;
    // the marker number is passed either way.
    auto json = show != nullptr ? show->toJson (loop.enabled ? loop.songCue : -1, loop.markerNum) : juce::String ("[]");

    return MessageRecord::build (RCType::CueTable,
        { { "json", json }, { "currentcue", juce::String (player.getCurrentCue()) },
            { "nextcue", juce::String (player.getNextCue()) } });
}

juce::ValueTree HostRecords::cueState (const PlayerState& player)
{
    return MessageRecord::build (RCType::CueState,
        { { "currentcue", juce::String (player.getCurrentCue()) }, { "nextcue", juce::String (player.getNextCue()) } });
}

namespace
{
/** Whole seconds, rounded up: the range's end is never before the position. */
juce::int64 wholeSecondsUp (juce::int64 milliseconds)
{
    // Example: 0 ms gives 0, 1 ms and 1000 ms give 1, and 1001 ms gives 2.
    return (milliseconds + 999) / 1000;
}
} // namespace

juce::ValueTree HostRecords::transportState (const PlayerState& player)
{
    // pos is rounded down and maxpos up. At 59500 ms of a 59500 ms song, pos is 59 and maxpos is
    // 60, so pos never exceeds maxpos.
    return MessageRecord::build (RCType::TransportState,
        { { "maxpos", juce::String (wholeSecondsUp (player.getMaxPositionMs())) },
            { "pos", juce::String (player.getPositionMs() / 1000) },
            { "time", PlayerState::formatTime (player.getPositionMs()) } });
}

juce::ValueTree HostRecords::markerLoopState (const PlayerState& player)
{
    auto& loop = player.getLoop();

    return MessageRecord::build (RCType::MarkerLoopState,
        { { "songCue", juce::String (loop.songCue) }, { "markerNum", juce::String (loop.markerNum) },
            { "enabled", loop.enabled ? "1" : "0" } });
}

// Rows are named C0, C1, … in the show's hot-cue order; with no show the count is 0 and no row is
// read.
juce::ValueTree HostRecords::hotCueList (const PlayerState& player)
{
    auto* show = player.getShow();
    auto count = show != nullptr ? (int) show->hotCues.size() : 0;
    auto record = MessageRecord::build (RCType::HotCueList, { { "Size", juce::String (count) } });

    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree row ("C" + juce::String (i));
        row.setProperty ("cueName", show->hotCues[(size_t) i].cueName, nullptr);
        row.setProperty ("colourCode", show->hotCues[(size_t) i].colourCode, nullptr);
        record.appendChild (row, nullptr);
    }

    return record;
}

// Without a show, ShowInfo is the only record. The marker loop state goes out once its song cue is
// non-negative, whether or not the loop is enabled.
std::vector<juce::ValueTree> HostRecords::announcement (const juce::String& hostName, const PlayerState& player)
{
    std::vector<juce::ValueTree> records { showInfo (hostName, player) };

    if (! player.hasShow())
        return records;

    records.push_back (cueTable (player));
    records.push_back (cueState (player));
    records.push_back (transportState (player));
    records.push_back (hotCueList (player));

    if (player.getLoop().songCue >= 0)
        records.push_back (markerLoopState (player));

    return records;
}
