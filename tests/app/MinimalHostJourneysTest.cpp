// The operator's journeys against a host that says each thing once (the simulator's minimal
// mode): its state at connection reaches the cards and the page, a next cue it does not confirm
// says so, keys reach the show wherever the page was clicked, and a press that is dropped looks
// dropped. Judged by the screen's pixels and by what the simulator receives.

#include "support/JourneyFixture.h"

namespace
{
/** Three songs, the first with markers: the page has room below its rows. */
const char* const shortShow = R"([
  {"cue": 0, "songname": "Opening", "length": 180, "markers": [{"index": 0, "position": 30, "name": "Verse"},
                                                              {"index": 1, "position": 60, "name": "Chorus"}]},
  {"cue": 1, "songname": "Ballad", "length": 200},
  {"cue": 2, "songname": "Finale", "length": 220}
])";

const auto headerArea = showLayout.header.getUnion (showLayout.disconnect);
const auto headerStatusArea =
    ShowHeader::computeLayout (headerArea.getWidth(), headerArea.getHeight(), false).status + headerArea.getPosition();

const auto controlButtons =
    RemoteControlPanel::buttonBounds (showLayout.controlPanel.getWidth(), showLayout.controlPanel.getHeight());

juce::Point<int> controlButtonCentre (PanelCommands::Command command)
{
    const auto index = std::distance (PanelCommands::commands.begin(),
        std::find (PanelCommands::commands.begin(), PanelCommands::commands.end(), command));
    return showLayout.controlPanel.getPosition() + controlButtons[(size_t) index].getCentre();
}

juce::String namesOf (const std::vector<RCType>& commands)
{
    juce::StringArray names;

    for (auto command : commands)
        names.add (juce::String ((int) command));

    return "[" + names.joinIntoString (", ") + "]";
}

class MinimalHostJourneys : public Journeys
{
protected:
    MinimalHostJourneys()
    {
        showFile.getFile().replaceWithText (shortShow);
        longShowFile.getFile().replaceWithText (manySongsShow (40, 120));
    }

    juce::StringArray simulatorCommand() override
    {
        return { QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal", "--show", showFile.getFile().getFullPathName() };
    }

    bool bothCardsNameCues()
    {
        return cardNamesACue (showLayout.nowPlayingCard) && cardNamesACue (showLayout.nextCueCard);
    }

    int amberInHeaderStatus()
    {
        return countPixels (shot (headerStatusArea), [] (juce::Colour c) { return near (c, Palette::amber, 40); });
    }

    int redInNextCueTitle()
    {
        return countPixels (shot (showLayout.nextCueCard.withHeight (30)),
            [] (juce::Colour c) { return near (c, Palette::errorRed, 40); });
    }

    /** Connects and waits until the show screen is up; returns when it was first seen. */
    Clock::time_point connectAndWaitForShowScreen()
    {
        typeAddress();
        EXPECT_TRUE (eventually ([&] { return pageInPlace(); }, 10s)) << "the show screen";
        return Clock::now();
    }

    juce::TemporaryFile showFile { ".json" }, longShowFile { ".json" };
};
} // namespace

TEST_F (MinimalHostJourneys, TheHostsStateAtConnectionIsOnTheCardsAndThePageAtOnce)
{
    // A first connection, and a song started: the host now has a current and a next cue.
    connectAndWaitForShowScreen();
    ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    ASSERT_TRUE (XScreen::pressKey ("comma"));
    ASSERT_TRUE (simulatorReceived (RCType::Play));
    ASSERT_TRUE (eventually ([&] { return bothCardsNameCues(); }, 5s)) << "the cue state of the play";

    // Connected again: the host tells its state once, in the burst that answers the request.
    ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
    ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));
    connectAndWaitForShowScreen();
    EXPECT_TRUE (eventually ([&] { return bothCardsNameCues() && pageShowsCueCells(); }, 1s))
        << "the cards and the page agree within a second of the show screen";
    saveScreenshot ("minimal-host-connected");
    EXPECT_TRUE (throughout ([&] { return bothCardsNameCues() && pageShowsCueCells(); }, 2s)) << "and stay so";
}

TEST_F (MinimalHostJourneys, ACueStateSentWithTheShowInformationIsShown)
{
    // The host answers pings only; the test says the show and its cue state itself, one line
    // right after the other.
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"pongs-only\", \"on\": true}"));
    typeAddress();
    ASSERT_TRUE (simulator->writeLine (
        "{\"RCType\": 100, \"props\": {\"HostName\": \"Stage\", \"ShowID\": 31, \"ShowName\": \"Once\", \"Size\": 3}, "
        "\"children\": [{\"type\": \"S0\", \"props\": {\"SID\": 1, \"SN\": \"One\"}}, {\"type\": \"S1\", \"props\": "
        "{\"SID\": 2, \"SN\": \"Two\"}}, {\"type\": \"S2\", \"props\": {\"SID\": 3, \"SN\": \"Three\"}}]}\n"
        "{\"RCType\": 101, \"props\": {\"currentcue\": 1, \"nextcue\": 2}}"));

    ASSERT_TRUE (eventually ([&] { return pageInPlace(); }, 10s)) << "the show screen";
    EXPECT_TRUE (eventually ([&] { return bothCardsNameCues(); }, 1s));
    saveScreenshot ("minimal-host-cue-state-with-show");
}

TEST_F (MinimalHostJourneys, ANextCueTheHostDoesNotConfirmSaysNotTaken)
{
    connectAndWaitForShowScreen();
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"ignore-next-cue\", \"on\": true}"));
    ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    ASSERT_TRUE (XScreen::pressKey ("Down"));
    ASSERT_TRUE (simulatorReceived (RCType::SetNextCue));

    EXPECT_TRUE (eventually ([&] { return redInNextCueTitle() > 20; }, 3s)) << "\"not taken by host\" in red";
    EXPECT_TRUE (cardNamesACue (showLayout.nextCueCard)) << "the card names the host's next cue";
    saveScreenshot ("minimal-host-next-cue-not-taken");
}

TEST_F (MinimalHostJourneys, KeysReachTheShowWhereverThePageWasClicked)
{
    connectAndWaitForShowScreen();
    ASSERT_TRUE (eventually ([&] { return pageDrawn(); }, 10s));
    const auto page = showLayout.webView;

    struct Place
    {
        const char* what;
        juce::Point<int> inPage;
        bool longShow;
    };

    // The page's table: a header row 30 px high, then rows of 34 px; the first song's expand
    // button at its left opens its markers below it. The scroll bar runs down the right edge.
    const Place places[] = {
        { "a row", { 400, 60 }, false },
        { "below the rows", { 600, 420 }, false },
        { "the header row", { 400, 14 }, false },
        { "a marker row", { 400, 84 }, false },
        { "the scroll bar", { page.getWidth() - 5, 200 }, true },
    };

    for (const auto& place : places)
    {
        if (place.longShow)
        {
            const auto before = shot (page);
            ASSERT_TRUE (simulator->writeLine (
                "{\"cmd\": \"load-show\", \"file\": \"" + longShowFile.getFile().getFullPathName() + "\"}"));
            ASSERT_TRUE (simulator->waitForLineContaining ("\"show-loaded\"", 5s).has_value());
            ASSERT_TRUE (eventually ([&] { return ! sameImage (shot (page), before); }, 5s)) << "the long show's rows";
        }

        if (juce::String (place.what) == "a marker row")
        {
            const auto before = shot (page);
            ASSERT_TRUE (clickAt (page.getPosition() + juce::Point<int> (15, 47))); // the expand button
            ASSERT_TRUE (eventually ([&] { return ! sameImage (shot (page), before); }, 5s)) << "the markers shown";
        }

        commandsWithin (600ms);
        ASSERT_TRUE (clickAt (page.getPosition() + place.inPage)) << place.what;
        ASSERT_TRUE (XScreen::pressKeys ({ "space", "Right", "Next" }, 500)) << place.what;
        const auto sent = commandsWithin (900ms);
        EXPECT_EQ (namesOf (sent), namesOf ({ RCType::Stop, RCType::PlayNext, RCType::PlayNext })) << place.what;
        saveScreenshot ("page-click-" + juce::String (place.what).replaceCharacter (' ', '-'));
    }
}

TEST_F (MinimalHostJourneys, ADoublePressOfPlayNextLooksAndSaysIgnored)
{
    connectAndWaitForShowScreen();
    commandsWithin (600ms);
    const auto button = controlButtonCentre (PanelCommands::Command::playNext);
    const auto buttonArea = showLayout.controlPanel.getPosition() + controlButtons[6].getPosition();
    const auto pressedGreen = [&]
    {
        return countPixels (shot (controlButtons[6].withPosition (buttonArea).reduced (6)),
            [] (juce::Colour c) { return near (c, Palette::pressedGreen, 12); });
    };

    // The first press is taken: the button shows it while held, and Play Next goes out.
    ASSERT_TRUE (XScreen::mouseDown (at (button)));
    EXPECT_TRUE (eventually ([&] { return pressedGreen() > 500; }, 2s)) << "the first press shows";
    ASSERT_TRUE (XScreen::mouseUp());

    // The second, at once: it does not look taken, and the header says why.
    ASSERT_TRUE (XScreen::mouseDown (at (button)));
    std::this_thread::sleep_for (150ms);
    EXPECT_LT (pressedGreen(), 50) << "the second press does not show";
    ASSERT_TRUE (XScreen::mouseUp());
    EXPECT_TRUE (eventually ([&] { return amberInHeaderStatus() > 30; }, 1s)) << "the ignored sign";
    saveScreenshot ("play-next-ignored");

    const auto sent = commandsWithin (900ms);
    EXPECT_EQ (namesOf (sent), namesOf ({ RCType::PlayNext }));
    EXPECT_TRUE (eventually ([&] { return amberInHeaderStatus() == 0; }, 3s)) << "the sign goes after a moment";
}
