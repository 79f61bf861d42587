/*
 * Drives the client's record handlers through the shared client fixture. Each test builds a record
 * with MessageRecord::build, hands it to receive, and then checks the main component's show state,
 * cards and labels, and the statements collected for the page. The tests cover show info and its
 * rows, the row cap, cue state, transport, the literal-only filter for table and loop values, hot
 * cues and pongs. The last test runs the other way: it sends commands and reads the datagrams the
 * host endpoint receives, property by property.
 */
#include "support/ClientFixture.h"

namespace
{
using Handlers = ClientFixture;

// Appends one child per listed index, named prefix plus index, with the name under nameKey, SID
// index + 40 and a fixed colour. Only the listed indexes get rows, so {0, 2} gives "S0" and "S2"
// with SIDs 40 and 42, and row 1 is left missing for a record whose Size says 3.
juce::ValueTree withRows (juce::ValueTree record, const juce::String& prefix, std::initializer_list<int> indexes,
    const juce::Identifier& nameKey)
{
    for (auto i : indexes)
    {
        juce::ValueTree row (prefix + juce::String (i));
        row.setProperty (nameKey, "row " + juce::String (i), nullptr);
        row.setProperty ("SID", i + 40, nullptr);
        row.setProperty ("colourCode", "ff00ff00", nullptr);
        record.appendChild (row, nullptr);
    }

    return record;
}
} // namespace

TEST_F (Handlers, ShowInfoLoadsANewShowOnceAndReadsMissingRowsAsEmpty)
{
    // Size 3 with only rows 0 and 2: songs[0].id is 0 + 40, and the missing row 1 reads as id 0
    // and an empty name.
    auto record =
        withRows (MessageRecord::build (RCType::ShowInfo,
                      { { "HostName", "Stage Mac" }, { "ShowID", "12" }, { "ShowName", "Gala" }, { "Size", "3" } }),
            "S", { 0, 2 }, "SN");
    receive (record);

    // State 2 once a show is loaded; ShowID -1 below gives state 1.
    EXPECT_EQ (client()->connectionState(), 2);
    EXPECT_EQ (main.statusLabel.getText(), "Status : Connected");
    EXPECT_EQ (main.show.state.showId, 12);
    EXPECT_EQ (main.show.state.showName, "Gala");
    EXPECT_EQ (main.show.showCard.getValue(), "Gala");
    EXPECT_EQ (main.show.state.hostName, "Stage Mac");
    ASSERT_EQ (main.show.state.songCount(), 3);
    EXPECT_EQ (main.show.state.songs[0].id, 40);
    EXPECT_EQ (main.show.state.songs[1].id, 0);
    EXPECT_EQ (main.show.state.songs[1].name, "");
    EXPECT_EQ (main.show.state.songs[2].name, "row 2");
    // A newly loaded show makes the page reload once.
    EXPECT_EQ (statements, juce::StringArray ({ "window_onload();" }));

    // The same show again: only a non-empty host name counts.
    statements.clear();
    // Same ShowID 12, so the new name and Size 0 are ignored, and the empty host name leaves
    // "Stage Mac" in place.
    receive (MessageRecord::build (RCType::ShowInfo,
        { { "HostName", "" }, { "ShowID", "12" }, { "ShowName", "Other" }, { "Size", "0" } }));
    EXPECT_EQ (main.show.state.songCount(), 3);
    EXPECT_EQ (main.show.state.showName, "Gala");
    EXPECT_EQ (main.show.state.hostName, "Stage Mac");
    EXPECT_TRUE (statements.isEmpty());

    // No show loaded on the host.
    receive (RCType::ShowInfo, { { "ShowID", "-1" } });
    EXPECT_EQ (client()->connectionState(), 1);
    EXPECT_EQ (main.show.state.showName, "");
    EXPECT_EQ (main.statusLabel.getText(), "Status : Waiting for Show Session Load");
}

TEST_F (Handlers, AHugeRowCountIsCappedAndStaysQuick)
{
    for (auto type : { RCType::ShowInfo, RCType::HotCueList })
    {
        // Size is the largest int but only rows 0 and 1 are given. The count is clamped to
        // RCClient::maxRows for both songs and hot cues, and the given row still lands at index 1.
        auto record = withRows (MessageRecord::build (type, { { "ShowID", "3" }, { "Size", "2147483647" } }),
            type == RCType::ShowInfo ? "S" : "C", { 0, 1 }, type == RCType::ShowInfo ? "SN" : "cueName");
        receive (record);
    }

    EXPECT_EQ (main.show.state.songCount(), RCClient::maxRows);
    EXPECT_EQ (main.show.state.songs[1].name, "row 1");
    EXPECT_EQ ((int) main.show.hotCuePanel.getHotCues().size(), RCClient::maxRows);
    EXPECT_EQ (main.show.hotCuePanel.getHotCues()[1].cueName, "row 1");
}

TEST_F (Handlers, CueStateUpdatesCardsAndThePageOnlyOnTheShowScreen)
{
    loadShow ({ "Intro", "Verse" });
    // While the show screen is hidden, cue state is not applied: the cue stays -1 and nothing
    // reaches the page.
    main.show.setVisible (false);
    receive (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "0" } });
    EXPECT_EQ (main.show.state.currentCue, -1);
    EXPECT_TRUE (statements.isEmpty());

    main.show.setVisible (true);

    struct Case
    {
        const char* current;
        const char* next;
        const char* nowPlaying;
        const char* nextCard;
        juce::StringArray page;
    };

    // The scroll statement the page expects after each cue it is told about.
    const auto scroll = [] (int cue) { return WebBridge::scrollToCueRowStatement (cue); };

    // The cases run in order on one client, so each depends on the one before. Repeating "0"/"1"
    // yields no statements. setCurrentCue's second argument is the previous current cue, as in (1,
    // 0) after 0. Cue 2 of a two-song show shows "-". Current -1 gets no scroll. Empty strings
    // read as cue 0.
    const Case cases[] = {
        { "0", "1", "0 - Intro", "1 - Verse", { "setCurrentCue(0, -1);", scroll (0), "setNextCue(1);", scroll (1) } },
        { "0", "1", "0 - Intro", "1 - Verse", {} },
        // The page's setCurrentCue moves its next cue to the row after: the host's is said again.
        { "1", "1", "1 - Verse", "1 - Verse", { "setCurrentCue(1, 0);", scroll (1), "setNextCue(1);", scroll (1) } },
        { "2", "2", "-", "-", { "setCurrentCue(2, 1);", scroll (2), "setNextCue(2);", scroll (2) } },
        { "-1", "0", "-", "0 - Intro", { "setCurrentCue(-1, 2);", "setNextCue(0);", scroll (0) } },
        { "", "", "0 - Intro", "0 - Intro", { "setCurrentCue(0, -1);", scroll (0), "setNextCue(0);", scroll (0) } },
    };

    for (auto& c : cases)
    {
        statements.clear();
        receive (MessageRecord::build (RCType::CueState, { { "currentcue", c.current }, { "nextcue", c.next } }));
        EXPECT_EQ (main.show.nowPlayingCard.getValue(), c.nowPlaying) << c.current << "/" << c.next;
        EXPECT_EQ (main.show.nextCueCard.getValue(), c.nextCard) << c.current << "/" << c.next;
        EXPECT_EQ (statements, c.page) << c.current << "/" << c.next;
    }

    // The name comes from the last case, cue 0.
    EXPECT_EQ (main.show.state.currentCueName, "Intro");
}

TEST_F (Handlers, TransportStateMovesTheSliderUnlessTheOperatorDragsIt)
{
    loadShow ({ "A" });
    // The maximum and position go straight to the slider, and the position goes to the page as one
    // statement.
    receive (RCType::TransportState, { { "maxpos", "90000" }, { "pos", "1500" }, { "time", "00:00:01:15" } });
    EXPECT_EQ (main.show.positionSlider.getMaximum(), 90000.0);
    EXPECT_EQ (main.show.positionSlider.getValue(), 1500.0);
    EXPECT_EQ (main.show.timeLabel.getText(), "00:00:01:15");
    EXPECT_EQ (statements, juce::StringArray ({ "setTransportPosition(1500);" }));

    // A zero or reversed range keeps the last usable one. Records in the same frame reach the
    // page as one statement, the latest position, when the frame ends.
    receive (RCType::TransportState, { { "maxpos", "0" }, { "pos", "2000" }, { "time", "x" } });
    // Both ranges are unusable (0 and -5), so the maximum stays 90000 while the position still
    // moves, to 2500.
    receive (RCType::TransportState, { { "maxpos", "-5" }, { "pos", "2500" }, { "time", "y" } });
    EXPECT_EQ (main.show.positionSlider.getMaximum(), 90000.0);
    EXPECT_EQ (main.show.positionSlider.getValue(), 2500.0);
    // The frame's records are flushed once it ends, so 2000 never reaches the page; only 2500 is
    // sent.
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return statements.size() > 1; }));
    EXPECT_EQ (statements, juce::StringArray ({ "setTransportPosition(1500);", "setTransportPosition(2500);" }));

    // While the operator drags, the slider keeps both its range and its value. The time label and
    // the page still follow the host.
    client()->positionDragging = true;
    statements.clear();
    receive (RCType::TransportState, { { "maxpos", "50000" }, { "pos", "7000" }, { "time", "00:00:07:00" } });
    EXPECT_EQ (main.show.positionSlider.getMaximum(), 90000.0);
    EXPECT_EQ (main.show.positionSlider.getValue(), 2500.0);
    EXPECT_EQ (main.show.timeLabel.getText(), "00:00:07:00");
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return ! statements.isEmpty(); }));
    EXPECT_EQ (statements, juce::StringArray ({ "setTransportPosition(7000);" }));
}

TEST_F (Handlers, TableAndLoopValuesPassThroughOnlyAsLiterals)
{
    main.showShowScreen();
    // A JSON array with an escaped quote inside a string; it must reach the page unchanged.
    const juce::String document =
        R"([{"cue":0,"songname":"Intro \"live\"","tracks":2,"markers":[],"tempos":[],"timesignature":[],"file_missing":false}])";

    struct Case
    {
        RCType type;
        juce::StringArray values;
        juce::String statement; // empty: nothing may reach the page
    };

    // A value passes only as a complete JSON or number literal. Trailing code, a call, or an
    // expression after a literal gives no statement at all. "</script>" inside a string literal
    // passes as written. For the loop flag, "true" and "0" pass, but an empty markerNum does not.
    const Case cases[] = {
        { RCType::CueTable, { document, "3", "4" }, "native_setTableData(" + document + ", 3, 4);" },
        { RCType::CueTable, { "{}", "-1", "0" }, "native_setTableData({}, -1, 0);" },
        { RCType::CueTable, { "[]);alert(1);//", "3", "4" }, {} },
        { RCType::CueTable, { "[1]", "3);alert(1", "4" }, {} },
        { RCType::CueTable, { "[1]", "3", "4);fetch('//x')" }, {} },
        { RCType::CueTable, { "alert(1)", "3", "4" }, {} },
        { RCType::CueTable, { "[\"a\"].map(eval)", "3", "4" }, {} },
        { RCType::CueTable, { "[\"</script>\"]", "0", "0" }, "native_setTableData([\"</script>\"], 0, 0);" },
        { RCType::MarkerLoopState, { "2", "1", "true" }, "setCurrentMarkerLoop(2, 1, true);" },
        { RCType::MarkerLoopState, { "2", "1", "0" }, "setCurrentMarkerLoop(2, 1, 0);" },
        { RCType::MarkerLoopState, { "2", "1", "1);alert(document.cookie" }, {} },
        { RCType::MarkerLoopState, { "window", "1", "1" }, {} },
        { RCType::MarkerLoopState, { "2", "", "1" }, {} },
    };

    for (auto& c : cases)
    {
        statements.clear();
        // The three keys match each type's values by position.
        auto keys = c.type == RCType::CueTable ? juce::StringArray { "json", "currentcue", "nextcue" }
                                               : juce::StringArray { "songCue", "markerNum", "enabled" };
        auto record = MessageRecord::build (c.type);

        for (int i = 0; i < 3; ++i)
            record.setProperty (keys[i], c.values[i], nullptr);

        receive (record);

        // An empty expected statement means the page must receive nothing.
        if (c.statement.isEmpty())
            EXPECT_TRUE (statements.isEmpty()) << c.values.joinIntoString (" | ");
        else
            EXPECT_EQ (statements, juce::StringArray (c.statement)) << c.values.joinIntoString (" | ");
    }

    // A boolean sent as a boolean value reads as 1; numbers sent as integers pass too.
    statements.clear();
    // Typed var values rather than text: the int values pass, and the bool true is written as 1.
    auto loop = MessageRecord::build (RCType::MarkerLoopState);
    loop.setProperty ("songCue", 4, nullptr);
    loop.setProperty ("markerNum", 0, nullptr);
    loop.setProperty ("enabled", true, nullptr);
    receive (loop);
    EXPECT_EQ (statements, juce::StringArray ("setCurrentMarkerLoop(4, 0, 1);"));

    // The table changes no native cue.
    EXPECT_EQ (main.show.state.currentCue, -1);
}

TEST_F (Handlers, HotCueListReplacesTheCues)
{
    main.showShowScreen();
    // Size 3 with rows 0 and 1: the third cue is a default HotCue.
    receive (withRows (MessageRecord::build (RCType::HotCueList, { { "Size", "3" } }), "C", { 0, 1 }, "cueName"));
    ASSERT_EQ (main.show.hotCuePanel.getHotCues().size(), 3u);
    EXPECT_EQ (main.show.hotCuePanel.getHotCues()[0], (HotCue { "row 0", "ff00ff00" }));
    EXPECT_EQ (main.show.hotCuePanel.getHotCues()[2], HotCue {});

    // Sizes of zero, negative or empty each leave the list empty, even though row C0 is present.
    for (auto* size : { "0", "-4", "" })
    {
        receive (withRows (MessageRecord::build (RCType::HotCueList, { { "Size", size } }), "C", { 0 }, "cueName"));
        EXPECT_TRUE (main.show.hotCuePanel.getHotCues().empty()) << size;
    }
}

TEST_F (Handlers, APongOfThisConnectionsPingShowsTheRoundTripWithItsColour)
{
    // The host echoes the stamp of a ping sent when the counter read counterAtPing.
    const auto pongOfAPingAt = [&] (juce::uint32 counterAtPing)
    {
        // Pins the ping time so that the echoed stamp carries a chosen counter value. The ping is
        // then read from the host (2000 ms wait) and its t is echoed back in a Pong.
        client()->lastPingTime = counterAtPing;
        client()->sendPing();
        const auto ping = host.receiveRecord (2000);
        return MessageRecord::build (RCType::Pong, { { "t", MessageRecord::text (ping, "t") } });
    };

    const auto counter = juce::Time::getMillisecondCounter();
    const auto latency = [&] { return main.show.header.latencyLabel.getText(); };
    const auto colour = [&] { return main.show.header.latencyLabel.findColour (juce::Label::textColourId); };

    // A ping time ahead of the counter shows as 0 ms in green, not as a negative time.
    receive (pongOfAPingAt (counter + 100000));
    EXPECT_EQ (latency(), "0 ms");
    EXPECT_EQ (colour(), juce::Colour (0xff22c55e));

    // A ping time 5000 ms back gives at least 5000 ms, in red.
    receive (pongOfAPingAt (counter - 5000));
    EXPECT_GE (latency().getIntValue(), 5000);
    EXPECT_TRUE (latency().endsWith (" ms"));
    EXPECT_EQ (colour(), juce::Colour (0xffef4444));

    // A pong echoing no ping of this connection's (made up, or a stranger's) says nothing.
    main.show.setLatency (-1);
    // A bare counter value is a stamp this connection never sent, so the cleared label stays "--
    // ms".
    receive (RCType::Pong, { { "t", juce::String (counter) } });
    EXPECT_EQ (latency(), "-- ms");
}

TEST_F (Handlers, EveryCommandCarriesTheAddressLast)
{
    struct Case
    {
        // Calls one command; type is its RCType number. properties and values are the expected
        // record contents in order, with IP always last.
        std::function<void (RCClient&)> send;
        int type;
        juce::StringArray properties;
        juce::StringArray values;
    };

    const Case cases[] = {
        { [] (RCClient& c) { c.sendPlay(); }, 2, { "RCType", "IP" }, { "2", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendPause(); }, 4, { "RCType", "IP" }, { "4", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendStop(); }, 5, { "RCType", "IP" }, { "5", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendPlayNext(); }, 6, { "RCType", "IP" }, { "6", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendPlayPrev(); }, 7, { "RCType", "IP" }, { "7", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendPosition (1234567.0); }, 8, { "RCType", "SetPos", "IP" },
            { "8", "1.23457e+06", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendNextCue (-3); }, 9, { "RCType", "ID", "IP" }, { "9", "-3", "127.0.0.1" } },
        { [] (RCClient& c) { c.sendConnectRequest(); }, 1, { "RCType", "IP" }, { "1", "127.0.0.1" } },
    };

    for (auto& c : cases)
    {
        c.send (*client());
        auto record = host.receiveRecord();
        ASSERT_TRUE (record.isValid()) << c.type;

        juce::StringArray names, values;

        // Names and values are collected in the record's order, so the order is checked, not just
        // presence.
        for (int i = 0; i < record.getNumProperties(); ++i)
        {
            names.add (record.getPropertyName (i).toString());
            values.add (record.getProperty (record.getPropertyName (i)).toString());
        }

        EXPECT_EQ (names, c.properties) << c.type;
        EXPECT_EQ (values, c.values) << c.type;
        // RCType is stored as an integer, not as text.
        EXPECT_TRUE (record.getProperty ("RCType").isInt()) << c.type;
    }
}
