/*
 * Checks the page's native functions that show.withNativeFunctions registers on a
 * WebBrowserComponent::Options. The fixture builds those options over its MainComponent, and
 * `call` invokes one function by name as the page would. The fixture's drain() then returns the
 * records that went to the host. The tests cover how arguments are read, which record each
 * function sends, the gate that holds back commands in the demo or without a show, and the
 * keyboard events the page forwards.
 */
#include "show/PageFunctions.h"
#include "support/ClientFixture.h"

namespace
{
class NativeFunctions : public ClientFixture
{
protected:
    void SetUp() override
    {
        // Base set-up comes first, since withNativeFunctions needs the fixture's main.
        ClientFixture::SetUp();
        options = main.show.withNativeFunctions (juce::WebBrowserComponent::Options {});
    }

    /** Calls a registered native function as the page would. */
    void call (const char* name, const std::vector<juce::var>& values)
    {
        juce::Array<juce::var> args (values.data(), (int) values.size());
        auto& functions = options.getNativeFunctions();
        auto found = functions.find (juce::Identifier (name));
        ASSERT_NE (found, functions.end()) << name;
        // The completion callback fails the test if it is ever run: none of these functions is
        // expected to answer the page.
        found->second (args, [] (juce::var) { ADD_FAILURE() << "the page's calls are never completed"; });
    }

    juce::WebBrowserComponent::Options options;
};

// Gives one "name=value" per property in the record's own order, so comparing lists checks order,
// names and values together.
juce::StringArray propertiesOf (const juce::ValueTree& record)
{
    juce::StringArray result;

    for (int i = 0; i < record.getNumProperties(); ++i)
        result.add (
            record.getPropertyName (i).toString() + "=" + record.getProperty (record.getPropertyName (i)).toString());

    return result;
}
} // namespace

TEST (NativeFunctionArguments, ReadAsTextThenTheLeadingInteger)
{
    const juce::Array<juce::var> args { 7, 2.9, true, false, "12abc", " -3", "x", juce::var(),
        juce::Array<juce::var> {} };
    // Each value is read as text and then as its leading integer: 2.9 gives 2, true 1, " -3" -3
    // past the space, "12abc" 12, and anything without a leading number 0.
    const int expected[] = { 7, 2, 1, 0, 12, -3, 0, 0, 0 };

    for (int i = 0; i < args.size(); ++i)
        EXPECT_EQ (PageFunctions::argumentAsInt (args, i), expected[i]) << args[i].toString();

    EXPECT_EQ (PageFunctions::argumentAsInt (args, 99), 0); // missing
}

TEST_F (NativeFunctions, TheEightFunctionsAndTheMessagesTheyCause)
{
    juce::StringArray names;
    for (auto& [name, function] : options.getNativeFunctions())
        names.add (name.toString());
    // Sorted so the comparison does not depend on the order the functions are stored in.
    names.sort (false);
    EXPECT_EQ (names,
        (juce::StringArray { "deleteMarker", "editSongInfo", "fireCue", "fireMarker", "keyboardGrab", "setMarkerLoop",
            "setNextCue", "window.onload" }));

    loadShow ({ "A", "B", "C", "D", "E" });

    struct Case
    {
        const char* name;
        std::vector<juce::var> args;
        juce::StringArray sent; // empty: nothing goes to the host
    };

    // Missing arguments read as 0: fireCue with none sends cue=0, and setMarkerLoop with no third
    // argument sends enabled=0, while "2" and 1.7 read as 2 and 1.
    const Case cases[] = {
        { "fireCue", { 3 }, { "RCType=12", "cue=3", "IP=127.0.0.1" } },
        { "fireCue", {}, { "RCType=12", "cue=0", "IP=127.0.0.1" } },
        { "fireMarker", { 2, 4 }, { "RCType=10", "songCue=2", "markerNum=4", "IP=127.0.0.1" } },
        { "setMarkerLoop", { 2, 1, true }, { "RCType=11", "songCue=2", "markerNum=1", "enabled=1", "IP=127.0.0.1" } },
        { "setMarkerLoop", { "2", 1.7 }, { "RCType=11", "songCue=2", "markerNum=1", "enabled=0", "IP=127.0.0.1" } },
        { "setNextCue", { 4 }, { "RCType=9", "ID=4", "IP=127.0.0.1" } },
        { "deleteMarker", { 1, 2 }, {} },
        { "editSongInfo", { 3 }, {} },
        { "window.onload", {}, {} },
        { "keyboardGrab", {}, {} },
    };

    for (auto& c : cases)
    {
        call (c.name, c.args);
        // Drained after each call, so every record belongs to the call that caused it.
        auto records = drain();

        if (c.sent.isEmpty())
        {
            EXPECT_TRUE (records.empty()) << c.name;
            continue;
        }

        ASSERT_EQ (records.size(), 1u) << c.name;
        EXPECT_EQ (propertiesOf (records[0]), c.sent) << c.name;
    }

    // Left by the setNextCue case: cue 4 is the fifth song, E, as cues count from 0.
    EXPECT_EQ (main.show.state.nextCue, 4);
    EXPECT_EQ (main.show.nextCueCard.getValue(), "4 - E");
}

TEST_F (NativeFunctions, TheGateKeepsCommandsFromTheHostWithoutAShowOrInTheDemo)
{
    loadShow ({ "A", "B", "C" });

    struct Case
    {
        const char* situation;
        std::function<void (MainComponent&)> arrange;
    };

    const Case cases[] = {
        { "demo", [] (MainComponent& m) { m.show.state.demoMode = true; } },
        { "no show", [] (MainComponent& m) { m.show.state.showId = -1; } },
    };

    for (auto& c : cases)
    {
        // Each case gets a different second argument, 7 then 8, from its index in the array.
        loadShow ({ "A", "B", "C" }, 7 + (int) (&c - cases));
        // Cleared first so that only `arrange` sets the situation.
        main.show.state.demoMode = false;
        c.arrange (main);
        // Cleared so that `contains` below finds only what this case's setNextCue produced.
        statements.clear();

        call ("fireCue", { 1 });
        call ("fireMarker", { 1, 1 });
        call ("setMarkerLoop", { 1, 1, 1 });
        call ("setNextCue", { 2 });

        EXPECT_TRUE (drain().empty()) << c.situation;

        // The next cue still moves on the screen and in the page.
        EXPECT_EQ (main.show.nextCueCard.getValue(), "2 - C") << c.situation;
        EXPECT_TRUE (statements.contains ("setNextCue(2);")) << c.situation;
    }

    main.show.state.demoMode = false;
    main.disconnectRemote();
    // There is no EXPECT here: the case passes if calling without a client returns.
    call ("fireCue", { 1 }); // no client at all: nothing, and no crash
}

TEST_F (NativeFunctions, AKeyThePageCaughtActsAsOnTheWindow)
{
    loadShow ({ "A", "B", "C" });
    // From cue 0, the held ArrowDown is expected to move the next cue to 1.
    main.show.state.nextCue = 0;

    struct Case
    {
        std::vector<juce::var> args;
        std::vector<int> sent; // RCTypes
    };

    // In this order, at once: the second Play Next falls within the 400 ms of the first.
    const Case cases[] = {
        { {}, {} }, // a click: the keyboard only
        { { "Space", false }, { 5 } },
        { { "ArrowRight", false }, { 6 } },
        { { "ArrowRight", true }, {} },   // a held Play Next plays one song
        { { "PageDown", false }, {} },    // too soon after the last Play Next
        { { "ArrowDown", true }, { 9 } }, // a held arrow moves through the list
        { { "Comma", false }, { 2 } },
        { { "Period", false }, { 4 } },
        { { "KeyA", false }, {} },
        { { 42, false }, {} },
        { { "ArrowRight);alert(1", false }, {} },
    };

    for (const auto& c : cases)
    {
        call ("keyboardGrab", c.args);
        const auto label = c.args.empty() ? juce::String ("no key") : c.args[0].toString();
        // Only a key name given exactly, such as "Space" or "Comma", sends anything; a number or
        // any other string sends nothing.
        EXPECT_EQ (typesOf (drain()), c.sent) << label;
    }

    // With the PIN card up the keys are its field's.
    main.pinOverlay.setVisible (true);
    call ("keyboardGrab", { "Space", false });
    EXPECT_TRUE (drain().empty());
}
