// A stranger on the network says another show, a PIN request and a goodbye while the operator
// is connected: the show's songs, its cues, the cards and the page stay one state, judged by
// the screen (the cards' texts, the page's current row) over fresh connections.

#include "support/JourneyFixture.h"

namespace
{
const char* const realShow = R"([
  {"cue": 0, "songname": "Real Alpha", "length": 600},
  {"cue": 1, "songname": "Real Bravo", "length": 600},
  {"cue": 2, "songname": "Real Charlie", "length": 600}
])";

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
        const auto records = StrangerSocket::showAndGoodbyeRecords();
        const std::chrono::milliseconds pauses[] = { 300ms, 1200ms, 1200ms };

        for (size_t i = 0; i < records.size(); ++i)
        {
            if (i > 0)
                std::this_thread::sleep_for (pauses[i - 1]);

            if (! stranger.send (records[i]))
                return false;
        }

        return true;
    }

    bool bothCardsNameCues()
    {
        return cardNamesACue (showLayout.nowPlayingCard) && cardNamesACue (showLayout.nextCueCard);
    }

    enum class Host
    {
        answersPings,
        answersNoPing, // and says each thing once
    };

    /** Fresh connections with the stranger between the host's records; the rounds after which
        the cards and the page did not agree. Two through the real window (the schedules at every
        place among the host's records run in-process, in HostEventsTest);
        QUENTARO_STRANGER_ROUNDS asks for more. */
    int roundsDisagreeing (Host host)
    {
        const auto rounds =
            juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QUENTARO_STRANGER_ROUNDS", "2").getIntValue());

        StrangerSocket stranger ("127.0.0.77");

        if (! stranger.isBound())
            return (ADD_FAILURE() << "the journey broke off", -1);

        int disagreed = 0;

        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            typeAddress();

            if (! eventually ([&] { return pageInPlace() && pageDrawn(); }, 10s))
                return (ADD_FAILURE() << "the journey broke off", -1);

            // The host's show, its table, and either its cue state (cue 0 playing, cue 1 next)
            // or from now on silence but for the record below.
            auto firstRowY = 0.0;

            if (host == Host::answersPings)
            {
                if (! hostSaysCues (0, 1)
                    || ! eventually ([&] { return bothCardsNameCues() && rowYOf (juce::Colour (currentRowGreen)) > 0; },
                        3s))
                    return (ADD_FAILURE() << "the journey broke off", -1);

                firstRowY = rowYOf (juce::Colour (currentRowGreen));
            }
            else
            {
                simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 600}");
                std::this_thread::sleep_for (2s);
            }

            if (! strangerSpeaks (stranger))
                return (ADD_FAILURE() << "the journey broke off", -1);

            // The simulator reports every connection request of the program, which asks again
            // and again of a silent host: read so that its output pipe never fills and stalls it.
            while (simulator->readLine (0ms).has_value())
            {}

            // The host moves on: cue 2 plays, cue 0 is next.
            if (! hostSaysCues (2, 0))
                return (ADD_FAILURE() << "the journey broke off", -1);

            const auto agree = eventually (
                [&] {
                    return bothCardsNameCues()
                        && rowYOf (juce::Colour (currentRowGreen)) > firstRowY + (firstRowY > 0 ? 50 : 0);
                },
                1s);

            if (! agree)
            {
                ++disagreed;
                saveScreenshot ("stranger-disagreed-" + juce::String (round));
            }

            simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 0}");

            if (! clickAt (showLayout.disconnect.getCentre())
                || ! eventually ([&] { return connectScreenShown(); }, 10s))
            {
                saveScreenshot ("stranger-broke-off-" + juce::String (round));
                juce::StringArray heard;

                while (auto line = simulator->readLine (0ms))
                    heard.add (*line);

                return (ADD_FAILURE() << "the journey broke off: no connect screen after Disconnect; the host heard:\n"
                                      << heard.joinIntoString ("\n"),
                    -1);
            }
        }

        return disagreed;
    }

    juce::TemporaryFile showFile { ".json" };
};
} // namespace

TEST_F (StrangerJourneys, AStrangersRecordsNeverLeaveTheCardsAndThePageDisagreeing)
{
    EXPECT_EQ (roundsDisagreeing (Host::answersPings), 0)
        << "rounds whose cards said \"-\" of a cue the page showed playing";
}

TEST_F (StrangerJourneys, NorBetweenTheRecordsOfAHostThatAnswersNoPing)
{
    EXPECT_EQ (roundsDisagreeing (Host::answersNoPing), 0)
        << "rounds whose cards said \"-\" of a cue the page showed playing";
}
