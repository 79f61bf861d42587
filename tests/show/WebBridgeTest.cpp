/*
 * Checks WebBridge, which turns show events into JavaScript statements and hands them to an
 * evaluator once one is set. The tests cover the statement texts, the strict checks on literals
 * placed into them, the ASCII escaping of the show document, the latest state kept for a newly
 * loaded page, and the pacing of transport positions. That pacing is driven by a clock and a
 * scheduler the test controls.
 */
#include "show/WebBridge.h"

#include <gtest/gtest.h>

TEST (WebBridge, StatementTexts)
{
    EXPECT_EQ (WebBridge::windowOnloadStatement(), "window_onload();");
    EXPECT_EQ (WebBridge::setCurrentCueStatement (0, -1), "setCurrentCue(0, -1);");
    EXPECT_EQ (WebBridge::setNextCueStatement (12), "setNextCue(12);");
    EXPECT_EQ (WebBridge::setTransportPositionStatement (112345), "setTransportPosition(112345);");
    // Arguments given as text are placed in the call exactly as written, without quotes.
    EXPECT_EQ (WebBridge::setTableDataStatement ("[]", "3", "4"), "native_setTableData([], 3, 4);");
    EXPECT_EQ (WebBridge::setCurrentMarkerLoopStatement ("1", "2", "true"), "setCurrentMarkerLoop(1, 2, true);");
    EXPECT_EQ (WebBridge::scrollToCueRowStatement (12),
        "var "
        "_qnRow=document.querySelector('[data-cue-row=\"12\"]');if(_qnRow)_qnRow.scrollIntoView({block:'nearest'});");
}

TEST (WebBridge, CallsGoToTheEvaluatorOnlyWhenAttachedAndScrollNeedsARow)
{
    WebBridge bridge;
    bridge.windowOnload(); // not attached: nothing, and no crash

    juce::StringArray made;
    bridge.setEvaluator ([&] (const juce::String& s) { made.add (s); });
    EXPECT_TRUE (bridge.isAttached());

    // A row of -1 produces no scroll statement at all, while setNextCue(-1) is still sent.
    bridge.scrollToCueRow (-1);
    bridge.scrollToCueRow (0);
    bridge.setNextCue (-1);
    EXPECT_EQ (made, (juce::StringArray { WebBridge::scrollToCueRowStatement (0), "setNextCue(-1);" }));
}

TEST (WebBridge, DocumentLiteralsAreStrictJsonObjectsOrArrays)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };

    // Only a top-level JSON array or object in strict JSON passes. Trailing commas, single quotes,
    // bare keys, leading zeros, NaN and Infinity, \x escapes and raw line breaks in strings are
    // refused. So are comments, a lone surrogate escape, a number beyond a double, and any text
    // after the closing bracket.
    const Case cases[] = {
        { "[]", true }, { "{}", true },
        { " [ 1 , -2.5e3 , \"a\\\"b\\u00e9\" , true , false , null , { \"k\" : [ ] } ] ", true },
        { "[{\"songname\":\"\xe0\xb8\x81\xe0\xb8\xb2\"}]", true }, { "", false }, { "1", false }, { "\"text\"", false },
        { "[1,]", false }, { "[1 2]", false }, { "{\"a\":1,}", false }, { "{'a':1}", false }, { "{a:1}", false },
        { "[01]", false }, { "[.5]", false }, { "[1.]", false }, { "[NaN]", false }, { "[Infinity]", false },
        { "[\"a\\x41\"]", false }, { "[\"line\nbreak\"]", false }, { "[]);alert(1);(", false }, { "[]//", false },
        { "[]/**/", false }, { "[1]+[2]", false }, { "[function(){}]", false }, { "[`x`]", false }, { "[", false },
        { "[\"unterminated]", false }, { "[\"\\ud83d\\ude00\"]", true }, // an escaped pair
        { "[\"\\ud800\"]", false },                                      // half of one
        { "[1] [2]", false }, { "[1e400]", false },                      // beyond a double
    };

    for (auto& c : cases)
        EXPECT_EQ (WebBridge::isDocumentLiteral (juce::String (juce::CharPointer_UTF8 (c.text))), c.accepted) << c.text;

    juce::String deep;
    for (int i = 0; i < 10000; ++i)
        deep << "[";
    EXPECT_FALSE (WebBridge::isDocumentLiteral (deep)); // refused without exhausting the stack
}

TEST (WebBridge, NumberAndBooleanLiterals)
{
    struct Case
    {
        const char* text;
        bool number;
        bool numberOrBoolean;
    };

    // Numbers follow JSON: only a minus sign, no hex, no surrounding spaces. Only lowercase true
    // and false count as booleans, and null is neither.
    const Case cases[] = {
        { "0", true, true },
        { "-1", true, true },
        { "42", true, true },
        { "2.5", true, true },
        { "1e3", true, true },
        { "true", false, true },
        { "false", false, true },
        { "", false, false },
        { " 1", false, false },
        { "1 ", false, false },
        { "+1", false, false },
        { "0x10", false, false },
        { "1;alert(1)", false, false },
        { "null", false, false },
        { "True", false, false },
        { "NaN", false, false },
        { "-", false, false },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (WebBridge::isNumberLiteral (c.text), c.number) << c.text;
        EXPECT_EQ (WebBridge::isNumberOrBooleanLiteral (c.text), c.numberOrBoolean) << c.text;
    }
}

TEST (WebBridge, TheShowDocumentReachesThePageInAsciiWithTheSameMeaning)
{
    struct Case
    {
        const char* utf8;
        const char* expected;
    };

    for (auto c : { Case { "[{\"songname\":\"Plain\"}]", "[{\"songname\":\"Plain\"}]" },
             Case { "[\"B\xc3\xbchne\"]", "[\"B\\u00fchne\"]" },
             Case { "[\"a\xe2\x80\xa8"
                    "b\xe2\x80\xa9"
                    "c\"]",
                 "[\"a\\u2028b\\u2029c\"]" },
             Case { "[\"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2\"]", "[\"\\u0e44\\u0e17\\u0e22\"]" },
             Case { "[\"\xf0\x9f\x8e\xb5\"]", "[\"\\ud83c\\udfb5\"]" } })
    {
        const auto document = juce::String (juce::CharPointer_UTF8 (c.utf8));
        const auto ascii = WebBridge::asciiOnly (document);
        EXPECT_EQ (ascii, c.expected) << c.utf8;
        EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (ascii)),
            juce::JSON::toString (juce::JSON::parse (document)))
            << c.utf8;
        // setTableDataStatement does the same escaping itself, so it is given the raw UTF-8
        // document.
        EXPECT_EQ (WebBridge::setTableDataStatement (document, "1", "2"), "native_setTableData(" + ascii + ", 1, 2);");
    }
}

TEST (WebBridge, ANewPageIsGivenTheLatestStateInTheOrderItNeedsIt)
{
    // Calls made while no page listens (its engine died) are kept as well as those it heard.
    WebBridge bridge;
    // The kept state holds the latest statement of each kind in a fixed order: table, current cue,
    // next cue, marker loops, position. A loop call with the same first two arguments as a kept
    // one replaces it and moves to the end, so "0, 2" follows "0, 3".
    bridge.setTableData ("[{\"cue\":0}]", "0", "1");
    bridge.setCurrentMarkerLoop ("0", "2", "true");
    bridge.setCurrentMarkerLoop ("0", "3", "1");
    bridge.setTransportPosition (100);
    bridge.setCurrentCue (4, 3); // the page takes 5 as the next cue
    bridge.setCurrentMarkerLoop ("0", "2", "false");
    bridge.setTransportPosition (250);
    bridge.scrollToCueRow (4);                  // no state
    bridge.setTableData ("not json", "0", "1"); // refused: the kept table stays

    EXPECT_EQ (bridge.pageStateStatements(),
        (juce::StringArray { "native_setTableData([{\"cue\":0}], 0, 1);", "setCurrentCue(4, 3);",
            "setCurrentMarkerLoop(0, 3, 1);", "setCurrentMarkerLoop(0, 2, false);", "setTransportPosition(250);" }));

    bridge.setNextCue (7);
    // The next cue, once set, sits third, right after the current cue.
    EXPECT_EQ (bridge.pageStateStatements()[2], "setNextCue(7);");

    // A new table carries its own cues and loops.
    bridge.setTableData ("[]", "2", "3");
    // A new table drops the current cue, next cue and both loops, and keeps only the position.
    EXPECT_EQ (bridge.pageStateStatements(),
        (juce::StringArray { "native_setTableData([], 2, 3);", "setTransportPosition(250);" }));

    juce::StringArray made;
    bridge.setEvaluator ([&] (const juce::String& s) { made.add (s); });
    // replayPageState sends exactly the kept statements, in their order, to the evaluator just
    // set.
    bridge.replayPageState();
    EXPECT_EQ (made, bridge.pageStateStatements());

    // A session's end: a page loaded afterwards starts empty, as the first one did.
    bridge.setCurrentMarkerLoop ("2", "1", "true");
    // clearShow leaves an empty table with -1 and 0 and position 0, and the loop set just before
    // it is gone too.
    bridge.clearShow();
    EXPECT_EQ (bridge.pageStateStatements(),
        (juce::StringArray { "native_setTableData([], -1, 0);", "setTransportPosition(0);" }));
}

TEST (WebBridge, TransportPositionsReachThePageAtMostOncePerFrameAndInTheOrderMade)
{
    // A clock the test moves, and the calls the bridge asks to have run later.
    struct Frames
    {
        double now = 1000.0;
        std::vector<std::pair<double, std::function<void()>>> due;

        // Moves the fake time on, then runs every call that has come due, restarting the scan
        // after each one, since a call may schedule another.
        void advance (double ms)
        {
            now += ms;

            for (size_t i = 0; i < due.size();)
                if (due[i].first <= now)
                {
                    auto call = std::move (due[i].second);
                    due.erase (due.begin() + (long) i);
                    call();
                    i = 0;
                }
                else
                {
                    ++i;
                }
        }
    };

    // Each step: wait this long, then make a call (position >= 0, or another statement).
    struct Step
    {
        double afterMs;
        int position;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        double thenWaitMs;
        std::vector<juce::String> expected;
    };

    const auto pos = [] (int p) { return WebBridge::setTransportPositionStatement (p); };
    const int nextCue = -1;

    // A frame is 16 ms: a position goes at once if none went in the current frame, and otherwise
    // the latest one waits for the frame's end. In the fourth and fifth cases, the flush before
    // setNextCue at 3 ms starts a new frame, so position 3 waits until 19 ms. Waiting 14 more
    // reaches 18 and sends nothing; waiting 16 reaches 20 and sends it.
    for (const auto& c :
        std::vector<Case> { { "a host at ten a second: each at once", { { 0, 1 }, { 100, 2 }, { 100, 3 } }, 0,
                                { pos (1), pos (2), pos (3) } },
            { "a burst: the first at once, the last at the frame's end", { { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 } }, 20,
                { pos (1), pos (4) } },
            { "a burst before the end of its frame is not sent early", { { 0, 1 }, { 5, 2 } }, 10, { pos (1) } },
            { "another statement takes the waiting position with it, in order",
                { { 0, 1 }, { 2, 2 }, { 1, nextCue }, { 1, 3 } }, 14, { pos (1), pos (2), "setNextCue(5);" } },
            { "... and the next position's frame starts there", { { 0, 1 }, { 2, 2 }, { 1, nextCue }, { 1, 3 } }, 16,
                { pos (1), pos (2), "setNextCue(5);", pos (3) } },
            { "after a quiet frame the next goes at once", { { 0, 1 }, { 16, 2 } }, 0, { pos (1), pos (2) } },
            { "a standing host's repeats: the page already shows them",
                { { 0, 1 }, { 100, 1 }, { 100, 1 }, { 100, 2 }, { 100, 2 } }, 0, { pos (1), pos (2) } },
            { "a frame that ends where the page already is sends nothing", { { 0, 1 }, { 2, 2 }, { 2, 1 } }, 30,
                { pos (1) } } })
    {
        Frames frames;
        WebBridge bridge;
        // The clock returns the fake time, and the scheduler queues each call to run once advance
        // passes now plus its delay.
        bridge.setClock ([&] { return frames.now; },
            [&] (int delayMs, std::function<void()> call)
            { frames.due.emplace_back (frames.now + delayMs, std::move (call)); });

        std::vector<juce::String> made;
        bridge.setEvaluator ([&] (const juce::String& s) { made.push_back (s); });

        for (auto step : c.steps)
        {
            frames.advance (step.afterMs);

            if (step.position == nextCue)
                bridge.setNextCue (5);
            else
                bridge.setTransportPosition (step.position);
        }

        frames.advance (c.thenWaitMs);
        EXPECT_EQ (made, c.expected) << c.name;
    }
}

TEST (WebBridge, AWaitingPositionNeitherOutlivesItsBridgeNorFollowsAReplay)
{
    std::vector<std::function<void()>> due;
    double now = 0.0;
    const auto scheduler = [&] (int, std::function<void()> call) { due.push_back (std::move (call)); };

    juce::StringArray made;
    {
        WebBridge bridge;
        bridge.setClock ([&] { return now; }, scheduler);
        bridge.setEvaluator ([&] (const juce::String& s) { made.add (s); });
        // Position 1 goes at once; position 2, in the same instant, waits on a scheduled call.
        bridge.setTransportPosition (1);
        bridge.setTransportPosition (2);

        // A page that loads meanwhile is given the latest position with the state.
        bridge.replayPageState();
        // The replay has already sent position 2 with the state, so the scheduled call, run next,
        // finds nothing waiting.
        EXPECT_EQ (made, (juce::StringArray { "setTransportPosition(1);", "setTransportPosition(2);" }));
        due.front()();
        EXPECT_EQ (made.size(), 2) << "nothing follows the replay";

        bridge.setTransportPosition (3);
        // Position 3 comes in the same frame, because the time never moves here, so a second call
        // is scheduled.
        ASSERT_EQ (due.size(), 2u);
    }

    // Running that call after the bridge is destroyed must send nothing more.
    due.back()(); // the bridge has gone
    EXPECT_EQ (made.size(), 2);
}
