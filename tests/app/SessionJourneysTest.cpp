// What one session leaves to the next: the page's rows and the cards' cues belong to the show
// they came with. After the demo, or a connection the operator or the host ended, a host whose
// table and cues have not come (or were lost on the way) must not appear with those of the show
// before, nor the demo with the last host's silence.

#include "panels/RemoteControlPanel.h"

#include "support/JourneyFixture.h"

#include <functional>

namespace
{
class SessionJourneys : public Journeys
{
protected:
    /** The Now Playing and Next Cue cards read "-": no cue named. */
    bool cuesUnnamed()
    {
        for (auto card : { showLayout.nowPlayingCard, showLayout.nextCueCard })
            if (countPixels (shot (card),
                    [] (juce::Colour c) { return c.getSaturation() < 0.2f && brightness (c) > 150.0f; })
                > 40) // the light grey of a value's text, not the card's coloured bar
                return false;

        return true;
    }

    /** Connects and plays the first song, so that the cards name cues. */
    void connectAndPlay()
    {
        connectByTyping();
        const auto playNext = showLayout.controlPanel.getPosition()
            + RemoteControlPanel::buttonBounds (showLayout.controlPanel.getWidth(),
                showLayout.controlPanel.getHeight())[6]
                  .getCentre();
        ASSERT_TRUE (clickAt (playNext));
        ASSERT_TRUE (eventually ([&] { return ! cuesUnnamed(); }, 5s)) << "the cards name the cues";
    }

    /** The page shows rows: at least the next cue's cell (a show that stands has no current cue). */
    bool pageShowsRows()
    {
        return countPixels (shot (showLayout.webView),
                   [] (juce::Colour c) { return near (c, juce::Colour (0xff877b71), 12); })
            > 300;
    }
};
} // namespace

TEST_F (SessionJourneys, ANewHostNeverShowsTheRowsOfTheSessionBefore)
{
    struct Case
    {
        const char* what;
        std::function<void()> start;
        std::function<void()> end;
    };

    const auto clickDisconnect = [&] { ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre())); };

    const Case cases[] = {
        { "a connection the operator ended", [&] { connectAndPlay(); }, clickDisconnect },
        { "a connection the host ended", [&] { connectAndPlay(); },
            [&] { ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"disconnect\"}")); } },
        { "the demo",
            [&]
            {
                ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayoutWithRecent.demo.getCentre()));
                expectShowScreen();

                // The silent host before it is gone: no "No reply for N s".
                EXPECT_TRUE (eventually ([&] { return ! noReplyShown(); }, 2s)) << "no silence in the demo";
            },
            clickDisconnect }, // "Exit Demo"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.start();
        ASSERT_TRUE (eventually ([&] { return pageShowsRows(); }, 5s)) << "its rows";
        c.end();
        ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));

        // The next host says which show it has, and nothing else: the simulator stays silent
        // but for the record written.
        ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 30}"));
        typeAddress();
        ASSERT_TRUE (simulator->writeLine (
            "{\"RCType\": 100, \"props\": {\"HostName\": \"Next Host\", \"ShowID\": 88, \"ShowName\": \"Next\", "
            "\"Size\": 2}, \"children\": [{\"type\": \"S0\", \"props\": {\"SID\": 1, \"SN\": \"One\"}}, "
            "{\"type\": \"S1\", \"props\": {\"SID\": 2, \"SN\": \"Two\"}}]}"));
        ASSERT_TRUE (eventually ([&] { return pageInPlace(); }, 10s)) << "the show screen";
        EXPECT_TRUE (throughout ([&] { return ! pageShowsRows() && cuesUnnamed(); }, 2s))
            << "no rows or cues of the session before";
        saveScreenshot (juce::String ("next-host-after-") + juce::String (c.what).replaceCharacter (' ', '-'));

        // Back to the connect screen once the host's silence shows, with the simulator
        // answering again.
        ASSERT_TRUE (eventually ([&] { return noReplyShown(); }, 5s)) << "the silent host's silence";
        clickDisconnect();
        ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
        ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"silence\", \"seconds\": 0}"));
    }
}
