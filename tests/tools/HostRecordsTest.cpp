/*
 * Tests that HostRecords turns a PlayerState into the records a host sends to a remote: the
 * ordered announcement, the cue table with its song JSON, and the cue, transport and marker-loop
 * states. Each test gives a fresh player a built-in show, changes it only through the player's own
 * calls, then reads the records' properties back as text.
 */
#include "HostRecords.h"
#include "BuiltInShows.h"

#include <gtest/gtest.h>

namespace
{
// Reads a property as text, so every check compares strings such as "-1" or "0".
juce::String text (const juce::ValueTree& record, const char* name)
{
    return MessageRecord::text (record, name);
}

// The record kinds in order, so a whole answer is checked against one vector.
std::vector<int> kinds (const std::vector<juce::ValueTree>& records)
{
    std::vector<int> result;

    for (auto& record : records)
        result.push_back (MessageRecord::integer (record, MessageRecord::rcType));

    return result;
}

// Counts markers with loopActive set in every song of a parsed cue table; it expects the
// array-of-songs shape, each song with a "markers" array.
int loopingMarkers (const juce::var& document)
{
    int count = 0;

    for (auto& song : *document.getArray())
        for (auto& marker : *song["markers"].getArray())
            count += (bool) marker["loopActive"] ? 1 : 0;

    return count;
}
} // namespace

TEST (HostRecords, WithoutAShowOnlyTheShowInformationGoesOut)
{
    // A default player has no show, so only the single show-information record goes out.
    PlayerState player;
    auto records = HostRecords::announcement ("Stage", player);
    ASSERT_EQ (kinds (records), std::vector<int> { 100 });

    auto& info = records[0];
    EXPECT_EQ (text (info, "HostName"), "Stage");
    EXPECT_EQ (text (info, "ShowID"), "-1");
    EXPECT_EQ (text (info, "ShowName"), "");
    EXPECT_EQ (text (info, "Size"), "0");
    EXPECT_EQ (info.getNumChildren(), 0);
}

TEST (HostRecords, TheShowGoesOutRowByRowWithTheRest)
{
    PlayerState player;
    // The second argument becomes the show identifier, which comes back as ShowID "12".
    player.loadShow (BuiltInShows::secondShow(), 12);
    auto* show = player.getShow();

    // The second show arms no loop, so there is no loop to tell about yet.
    auto records = HostRecords::announcement ("Stage", player);
    EXPECT_EQ (kinds (records), (std::vector<int> { 100, 103, 101, 102, 105 }));

    auto& info = records[0];
    EXPECT_EQ (text (info, "ShowID"), "12");
    EXPECT_EQ (text (info, "ShowName"), show->name);
    ASSERT_EQ (text (info, "Size"), juce::String (show->size()));
    // One child row per song, and Size states the same count.
    ASSERT_EQ (info.getNumChildren(), show->size());

    for (int i = 0; i < show->size(); ++i)
    {
        auto row = info.getChild (i);
        EXPECT_EQ (row.getType().toString(), "S" + juce::String (i));
        EXPECT_EQ (text (row, "SID"), juce::String (show->songs[(size_t) i].id));
        EXPECT_EQ (text (row, "SN"), show->songs[(size_t) i].name);
    }

    // The fifth record carries the hot cues, one row per cue, named C0, C1 and so on.
    auto& hotCues = records[4];
    ASSERT_EQ (hotCues.getNumChildren(), (int) show->hotCues.size());
    EXPECT_EQ (hotCues.getChild (1).getType().toString(), "C1");
    EXPECT_EQ (text (hotCues.getChild (1), "cueName"), show->hotCues[1].cueName);
    EXPECT_EQ (text (hotCues.getChild (1), "colourCode"), show->hotCues[1].colourCode);

    // Turning the loop off and then on arms it, and a sixth record is then appended at the end.
    player.setMarkerLoop (2, 1, false);
    player.setMarkerLoop (2, 1, true);
    EXPECT_EQ (kinds (HostRecords::announcement ("Stage", player)).back(), 104);
}

TEST (HostRecords, TheTableMarksOnlyTheMarkerThatLoops)
{
    PlayerState player;
    player.loadShow (BuiltInShows::mainShow(), 1);
    player.fireCue (4);

    auto table = HostRecords::cueTable (player);
    EXPECT_EQ (text (table, "currentcue"), "4");
    EXPECT_EQ (text (table, "nextcue"), "5");
    auto document = juce::JSON::parse (text (table, "json"));
    // The main show arms a loop on marker 2 of song 0, and firing cue 4 leaves it there.
    EXPECT_EQ (loopingMarkers (document), 1);
    EXPECT_TRUE ((bool) document[0]["markers"][2]["loopActive"]);

    // Arming another marker moves the single mark instead of adding a second one.
    player.setMarkerLoop (3, 1, true);
    document = juce::JSON::parse (text (HostRecords::cueTable (player), "json"));
    EXPECT_EQ (loopingMarkers (document), 1);
    EXPECT_TRUE ((bool) document[3]["markers"][1]["loopActive"]);

    // Disarming that loop leaves none; the earlier loop on song 0 does not come back.
    player.setMarkerLoop (3, 1, false);
    EXPECT_EQ (loopingMarkers (juce::JSON::parse (text (HostRecords::cueTable (player), "json"))), 0);

    // The loop state reports the marker touched last, with enabled "0" because it was just turned
    // off.
    auto loop = HostRecords::markerLoopState (player);
    EXPECT_EQ (text (loop, "songCue"), "3");
    EXPECT_EQ (text (loop, "markerNum"), "1");
    EXPECT_EQ (text (loop, "enabled"), "0");
}

TEST (HostRecords, TheTransportIsInWholeSecondsOfTheSongAndTheTimeKeepsItsFrames)
{
    PlayerState player;
    player.loadShow (BuiltInShows::mainShow(), 1);
    player.fireCue (5);
    player.setPosition (123456.4);

    auto transport = HostRecords::transportState (player);
    // maxpos rounds the song length up to whole seconds, e.g. 180001 ms gives 181.
    EXPECT_EQ (text (transport, "maxpos"), juce::String ((BuiltInShows::mainShow().songs[5].lengthMs + 999) / 1000));
    // pos drops the fraction, so 123456.4 ms is 123 s; the time text is 2 min 3 s, and the 456.4
    // ms left over appear as frame 13.
    EXPECT_EQ (text (transport, "pos"), "123");
    EXPECT_EQ (text (transport, "time"), "00:02:03:13");

    auto cues = HostRecords::cueState (player);
    EXPECT_EQ (text (cues, "currentcue"), "5");
    EXPECT_EQ (text (cues, "nextcue"), "6");
}
