// A stranger on the network says another show, a PIN request and a goodbye while the operator
// is connected: the show's songs, its cues, the cards and the page stay one state, judged by
// the screen (the cards' texts, the page's current row) over many fresh connections.

#include "support/JourneyFixture.h"

namespace
{
const char* const realShow = R"([
  {"cue": 0, "songname": "Real Alpha", "length": 600},
  {"cue": 1, "songname": "Real Bravo", "length": 600},
  {"cue": 2, "songname": "Real Charlie", "length": 600}
])";

juce::ValueTree strangersShow()
{
    auto record = MessageRecord::build (RCType::ShowInfo,
        { { "HostName", "Stranger" }, { "ShowID", "666" }, { "ShowName", "Fake Show" }, { "Size", "2" } });

    for (int i = 0; i < 2; ++i)
        record.appendChild (
            juce::ValueTree ("S" + juce::String (i), { { "SID", 900 + i }, { "SN", "Fake " + juce::String (i) } }),
            nullptr);

    return record;
}

class StrangerJourneys : public Journeys
{
protected:
    StrangerJourneys() { showFile.getFile().replaceWithText (realShow); }

    juce::StringArray simulatorCommand() override
    {
        return { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal", "--show", showFile.getFile().getFullPathName() };
    }

    /** The host says its cue state (the simulator passes the record on as it is). */
    bool hostSaysCues (int current, int next)
    {
        return simulator->writeLine ("{\"RCType\": 101, \"props\": {\"currentcue\": " + juce::String (current)
            + ", \"nextcue\": " + juce::String (next) + "}}");
    }

    /** The stranger, paced as a person at another remote or host would be: its show, its
        table, a PIN request, a goodbye. */
    static bool strangerSpeaks (StrangerSocket& stranger)
    {
        const auto fakeTable = MessageRecord::build (RCType::CueTable,
            { { "json", R"([{"cue": 0, "songname": "Fake 0", "length": 60}])" }, { "currentcue", "0" },
                { "nextcue", "0" } });

        if (! stranger.send (strangersShow()))
            return false;

        std::this_thread::sleep_for (300ms);

        if (! stranger.send (fakeTable))
            return false;

        std::this_thread::sleep_for (1200ms);

        if (! stranger.send (MessageRecord::build (RCType::PinRequired)))
            return false;

        std::this_thread::sleep_for (1200ms);
        return stranger.send (MessageRecord::build (RCType::HostDisconnect));
    }

    bool bothCardsNameCues()
    {
        return cardNamesACue (showLayout.nowPlayingCard) && cardNamesACue (showLayout.nextCueCard);
    }

    juce::TemporaryFile showFile { ".json" };
};
} // namespace

TEST_F (StrangerJourneys, AStrangersRecordsNeverLeaveTheCardsAndThePageDisagreeing)
{
    StrangerSocket stranger ("127.0.0.77");
    ASSERT_TRUE (stranger.isBound());

    int disagreed = 0;

    for (int round = 0; round < 20; ++round)
    {
        // The real host's show, with cue 0 playing and cue 1 next: cards and page agree.
        typeAddress();
        ASSERT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s)) << "round " << round;
        ASSERT_TRUE (hostSaysCues (0, 1));
        ASSERT_TRUE (
            eventually ([&] { return bothCardsNameCues() && rowYOf (juce::Colour (currentRowGreen)) > 0; }, 3s))
            << "round " << round;
        const auto firstRowY = rowYOf (juce::Colour (currentRowGreen));

        ASSERT_TRUE (strangerSpeaks (stranger));

        // The real host moves on: cue 2 plays, cue 0 is next.
        ASSERT_TRUE (hostSaysCues (2, 0));
        const auto agree = eventually (
            [&] { return bothCardsNameCues() && rowYOf (juce::Colour (currentRowGreen)) > firstRowY + 50; }, 1s);

        if (! agree)
        {
            ++disagreed;
            saveScreenshot ("stranger-disagreed-" + juce::String (round));
        }

        ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
        ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
    }

    EXPECT_EQ (disagreed, 0) << "rounds of 20 whose cards said \"-\" of a cue the page showed playing";
}

// The same with a host that answers no ping and says each thing once: its show, its table (cue 0
// playing, cue 1 next), then, after the stranger, its cue state.
TEST_F (StrangerJourneys, AStrangerBetweenTheRecordsOfAHostThatAnswersNoPing)
{
    StrangerSocket stranger ("127.0.0.77");
    ASSERT_TRUE (stranger.isBound());

    int disagreed = 0;

    for (int round = 0; round < 20; ++round)
    {
        typeAddress();
        ASSERT_TRUE (eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s)) << "round " << round;
        ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 600}"));
        std::this_thread::sleep_for (2s);

        ASSERT_TRUE (strangerSpeaks (stranger));

        // The simulator reports every connection request of the program, which asks again and
        // again of a silent host: read so that its output pipe never fills and stalls it.
        while (simulator->readLine (0ms).has_value())
        {}

        ASSERT_TRUE (hostSaysCues (2, 0));
        const auto agree =
            eventually ([&] { return bothCardsNameCues() && rowYOf (juce::Colour (currentRowGreen)) > 0; }, 1s);

        if (! agree)
        {
            ++disagreed;
            saveScreenshot ("stranger-silent-disagreed-" + juce::String (round));
        }

        ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 0}"));
        ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
        ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
    }

    EXPECT_EQ (disagreed, 0) << "rounds of 20 whose cards said \"-\" of a cue the page showed playing";
}
