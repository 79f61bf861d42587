/*
 * Checks ShowDocument and the built-in shows. It covers the rehearsal show's content, the exact
 * JSON layout a page reads, round trips through fromJson, defaults filled into sparse songs, the
 * error text for each refused document, and a show read from a file. The local helpers check key
 * order and that text stays within ASCII.
 */
#include "BuiltInShows.h"
#include "HostSimulator.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
// Names come back in stored order, so joining them checks both the keys and their order; a value
// that is not an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* dynamic = object.getDynamicObject())
        for (auto& property : dynamic->getProperties())
            keys.add (property.name.toString());

    return keys;
}

bool isAscii (const juce::String& text)
{
    // Iterating a juce::String yields whole code points, so any value of 128 or more is a
    // non-ASCII character.
    for (auto c : text)
        if (c >= 128)
            return false;

    return true;
}
} // namespace

TEST (ShowDocument, BuiltInMainShowIsWorthRehearsingWith)
{
    auto show = BuiltInShows::mainShow();
    ASSERT_GE (show.size(), 12);
    EXPECT_TRUE (show.name.isNotEmpty());

    int missing = 0;

    for (auto& song : show.songs)
    {
        SCOPED_TRACE (song.name);
        missing += song.fileMissing ? 1 : 0;
        EXPECT_FALSE (song.markers.empty());
        EXPECT_FALSE (song.tempos.empty());
        EXPECT_FALSE (song.timeSignatures.empty());

        // Marker positions are in seconds, so they are converted to milliseconds before comparing
        // with the song length.
        for (auto& marker : song.markers)
            EXPECT_LT (ShowDocument::milliseconds (marker.position), song.lengthMs) << marker.name;
    }

    EXPECT_EQ (missing, 1);

    // Accepts six or eight hex digits with an optional leading '#'.
    const std::regex colour ("#?([0-9a-fA-F]{6}|[0-9a-fA-F]{8})");
    ASSERT_GE (show.hotCues.size(), 8u);

    for (auto& hotCue : show.hotCues)
    {
        SCOPED_TRACE (hotCue.cueName);
        EXPECT_TRUE (std::regex_match (hotCue.colourCode.toStdString(), colour));

        // A hot cue that starts a song must find one that can play.
        if (hotCue.targetCue >= 0)
        {
            // findSong takes a cue number; a null result means the target lies outside the show.
            auto* song = show.findSong (hotCue.targetCue);
            ASSERT_NE (song, nullptr);
            EXPECT_FALSE (song->fileMissing);
            // A negative marker means no marker; otherwise the song must hold that marker number.
            EXPECT_TRUE (hotCue.targetMarker < 0 || song->findMarker (hotCue.targetMarker) != nullptr);
        }
    }
}

TEST (ShowDocument, WritesTheDocumentThePageReads)
{
    auto show = BuiltInShows::mainShow();
    // With arguments 0 and 2 the armed loop is written as true, as checked below; the plain toJson
    // () call writes no loop as true.
    auto json = show.toJson (0, 2);

    // The text goes into a script statement: valid JSON, so a valid literal, in ASCII only.
    EXPECT_TRUE (isAscii (json));
    EXPECT_FALSE (json.containsChar ('\n'));
    auto document = juce::JSON::parse (json);
    ASSERT_TRUE (document.isArray());
    ASSERT_EQ (document.size(), show.size());

    int loops = 0;

    for (int cue = 0; cue < show.size(); ++cue)
    {
        SCOPED_TRACE (cue);
        auto& song = document[cue];
        // The check fails on any extra, missing or reordered key.
        EXPECT_EQ (keysOf (song).joinIntoString (","), "cue,songname,tracks,markers,tempos,timesignature,file_missing");
        // The cue is the song's zero-based place in the array.
        EXPECT_EQ ((int) song["cue"], cue);
        EXPECT_EQ (song["songname"].toString(), show.songs[(size_t) cue].name);
        EXPECT_TRUE (song["file_missing"].isBool());

        for (auto& marker : *song["markers"].getArray())
        {
            EXPECT_EQ (keysOf (marker).joinIntoString (","), "index,position,name,songCue,loopActive");
            // Each marker repeats its own song's cue.
            EXPECT_EQ ((int) marker["songCue"], cue);
            loops += (bool) marker["loopActive"] ? 1 : 0;
        }

        for (auto& tempo : *song["tempos"].getArray())
            EXPECT_EQ (keysOf (tempo).joinIntoString (","), "bpm,position,songCue");

        for (auto& signature : *song["timesignature"].getArray())
            EXPECT_EQ (keysOf (signature).joinIntoString (","), "numerator,denominator,position,songCue");
    }

    // Only marker 2 of the first song is armed in the main show.
    EXPECT_EQ (loops, 1);
    EXPECT_TRUE ((bool) document[0]["markers"][2]["loopActive"]);
    EXPECT_FALSE (show.toJson().contains ("\"loopActive\":true"));
}

TEST (ShowDocument, ReadsBackWhatItWrites)
{
    for (auto& show : { BuiltInShows::mainShow(), BuiltInShows::secondShow() })
    {
        SCOPED_TRACE (show.name);
        juce::String error;
        // Comparing the rewritten text with the original shows that reading back neither loses nor
        // changes anything.
        auto back = ShowDocument::fromJson (show.toJson(), error);
        ASSERT_TRUE (back.has_value()) << error;
        EXPECT_EQ (back->toJson(), show.toJson());
    }

    EXPECT_NE (BuiltInShows::secondShow().name, BuiltInShows::mainShow().name);
    EXPECT_NE (BuiltInShows::secondShow().songs[0].name, BuiltInShows::mainShow().songs[0].name);
}

TEST (ShowDocument, FillsInWhatASongLeavesOut)
{
    juce::String error;
    // The first song gives only a name. The second sets an id, a length in seconds, one marker
    // numbered 3 and one tempo.
    auto show = ShowDocument::fromJson (R"([{"songname": "Bare"},)"
                                        R"({"songname": "Full", "id": 77, "length": 90,)"
                                        R"( "markers": [{"index": 3, "position": 1.0005, "name": "Late"}],)"
                                        R"( "tempos": [{"bpm": 96.5, "position": 40}]}])",
        error);
    ASSERT_TRUE (show.has_value()) << error;
    ASSERT_EQ (show->size(), 2);

    auto& bare = show->songs[0];
    // The bare song at place 0 gets id 1 and the default tail as its length in milliseconds.
    EXPECT_EQ (bare.id, 1);
    EXPECT_EQ (bare.lengthMs, ShowDocument::defaultTailMs);
    EXPECT_TRUE (bare.markers.empty());

    auto& full = show->songs[1];
    EXPECT_EQ (full.id, 77);
    // A length of 90 s becomes 90000 ms.
    EXPECT_EQ (full.lengthMs, 90000);
    ASSERT_NE (full.findMarker (3), nullptr);
    EXPECT_EQ (full.findMarker (3)->position, 1.0005); // seconds, as written
    // Markers are found by their index field, not their place in the list, so marker number 0 is
    // absent.
    EXPECT_EQ (full.findMarker (0), nullptr);

    // An empty array is a valid show with no songs.
    auto empty = ShowDocument::fromJson ("[]", error);
    ASSERT_TRUE (empty.has_value());
    EXPECT_EQ (empty->size(), 0);
}

TEST (ShowDocument, RefusesDocumentsItCannotPlay)
{
    // Each row pairs a document with text its error must contain. A song's cue must equal its
    // array place, a marker's songCue must equal its song's cue, and a 1 s length cannot hold a
    // marker at 5 s.
    const std::pair<const char*, const char*> cases[] = {
        { "not json", "not JSON" },
        { "{}", "array of songs" },
        { "[1]", "song 0: must be an object" },
        { R"([{"songname": "A"}, {"cue": 0}])", "song 1: cue must be 1" },
        { R"([{"songname": 5}])", "songname must be a string" },
        { R"([{"tracks": 2.5}])", "tracks must be a whole number" },
        { R"([{"file_missing": "yes"}])", "file_missing must be true or false" },
        { R"([{"markers": {}}])", "markers must be an array" },
        { R"([{"markers": [3]}])", "markers must hold objects only" },
        { R"([{"markers": [{"index": 0}, {"index": 0}]}])", "marker 1: marker number 0 is used twice" },
        { R"([{"markers": [{"position": -1}]}])", "marker 0: position must be" },
        { R"([{"markers": [{"songCue": 4}]}])", "songCue must be 0" },
        { R"([{"tempos": [{"bpm": 0}]}])", "tempo 0: bpm must be" },
        { R"([{"timesignature": [{"denominator": 0}]}])", "time signature 0: denominator must be" },
        { R"([{"length": 1, "markers": [{"position": 5}]}])", "length must lie after" },
    };

    for (auto& [text, reason] : cases)
    {
        juce::String error;
        EXPECT_FALSE (ShowDocument::fromJson (text, error).has_value()) << text;
        EXPECT_TRUE (error.contains (reason)) << text << " gave: " << error;
    }
}

TEST (ShowDocument, AFileShowIsNamedAfterItsFileAndGetsHotCues)
{
    juce::TemporaryFile file (".json");
    ASSERT_TRUE (file.getFile().replaceWithText (R"([{"songname": "One"}, {"songname": "Two"}])"));

    juce::String error;
    auto show = HostSimulator::readShowFile (file.getFile().getFullPathName(), error);
    ASSERT_TRUE (show.has_value()) << error;
    EXPECT_EQ (show->name, file.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (show->size(), 2);

    // The file knows nothing of hot cues; the ones it gets must not start songs it lacks.
    EXPECT_FALSE (show->hotCues.empty());

    for (auto& hotCue : show->hotCues)
        EXPECT_LT (hotCue.targetCue, 0) << hotCue.cueName;

    // A file that cannot be read fails with an error naming its path.
    EXPECT_FALSE (HostSimulator::readShowFile ("/no/such/show.json", error).has_value());
    EXPECT_TRUE (error.contains ("/no/such/show.json"));
}
