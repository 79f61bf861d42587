// The operator's keys, buttons and pedals as they reach the host: real key and button events
// through the X server into the running program, judged by what the simulator receives. The
// server repeats a held key as a desktop does (25 times a second after 660 ms).

#include "support/JourneyFixture.h"

namespace
{
juce::String namesOf (const std::vector<RCType>& commands)
{
    juce::StringArray names;

    for (auto command : commands)
        names.add (juce::String ((int) command));

    return "[" + names.joinIntoString (", ") + "]";
}

long countOf (const std::vector<RCType>& commands, RCType type)
{
    return std::count (commands.begin(), commands.end(), type);
}

/** On the show screen, connected to the simulator, with the keys going to the program. */
class KeyJourneys : public Journeys
{
protected:
    void SetUp() override
    {
        Journeys::SetUp();

        if (HasFatalFailure())
            return;

        connectByTyping();
        ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
        commandsWithin (1s); // what connecting sent
    }

    void TearDown() override
    {
        // The display is shared with the tests after this one.
        XScreen::keyUp ("Shift_L");
        XScreen::setKeyboardLayout ("us");
        Journeys::TearDown();
    }

    /** Holds a key for a while with the server repeating it, and returns what was sent. */
    std::vector<RCType> hold (const juce::String& key, std::chrono::milliseconds period)
    {
        EXPECT_TRUE (XScreen::keyDown (key));
        std::this_thread::sleep_for (period);
        EXPECT_TRUE (XScreen::keyUp (key));
        return commandsWithin (700ms);
    }
};
} // namespace

TEST_F (KeyJourneys, AHeldKeyIsOnePressExceptTheArrowsThatMoveTheNextCue)
{
    struct Case
    {
        const char* key;
        RCType sent;
        long atLeast, atMost;
    };

    // "Next" and "Prior" are Page Down and Page Up: what a page-turner pedal sends.
    const Case cases[] = {
        { "Right", RCType::PlayNext, 1, 1 }, { "space", RCType::Stop, 1, 1 }, { "Next", RCType::PlayNext, 1, 1 },
        { "Prior", RCType::PlayPrev, 1, 1 }, { "Left", RCType::PlayPrev, 1, 1 }, { "period", RCType::Pause, 1, 1 },
        { "comma", RCType::Play, 1, 1 }, { "Down", RCType::SetNextCue, 5, 40 }, // a held arrow moves through the list
    };

    for (const auto& c : cases)
    {
        const auto sent = hold (c.key, 1500ms);
        const auto count = countOf (sent, c.sent);
        EXPECT_TRUE (count >= c.atLeast && count <= c.atMost) << c.key << " sent " << namesOf (sent);
        EXPECT_EQ ((long) sent.size(), count) << c.key << " sent " << namesOf (sent);
    }
}

TEST_F (KeyJourneys, ABounceOrADoubleClickPlaysTheNextSongOnce)
{
    struct Case
    {
        const char* what;
        std::function<bool()> press;
        long playNexts;
    };

    const auto playNextButton = showLayout.controlPanel.getPosition()
        + RemoteControlPanel::buttonBounds (showLayout.controlPanel.getWidth(), showLayout.controlPanel.getHeight())[6]
              .getCentre();

    const Case cases[] = {
        { "Right twice 60 ms apart",
            [] {
                return XScreen::pressKeys ({ "Right", "Right" }, 60);
            },
            1 },
        { "Right twice 600 ms apart",
            [] {
                return XScreen::pressKeys ({ "Right", "Right" }, 600);
            },
            2 },
        { "Page Down twice 100 ms apart",
            [] {
                return XScreen::pressKeys ({ "Next", "Next" }, 100);
            },
            1 },
        { "Play Next double-clicked", [&] { return XScreen::doubleClick (at (playNextButton), 80); }, 1 },
        { "Right, then Left at once",
            [] {
                return XScreen::pressKeys ({ "Right", "Left" }, 60);
            },
            1 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.press()) << c.what;
        const auto sent = commandsWithin (900ms);
        EXPECT_EQ (countOf (sent, RCType::PlayNext), c.playNexts) << c.what << " sent " << namesOf (sent);
    }

    saveScreenshot ("double-press");
}

TEST_F (KeyJourneys, CommaAndPeriodArePlayAndPauseWithOrWithoutShiftOnEveryLayout)
{
    struct Case
    {
        const char* keys;
        std::vector<RCType> sent;
    };

    // On the German layout Shift makes ";" and ":" of "," and ".", and the key beside the left
    // Shift ("less", keycode 94) types "<" unshifted and ">" with Shift: no command.
    const Case cases[] = {
        { "comma", { RCType::Play } },
        { "shift+comma", { RCType::Play } },
        { "period", { RCType::Pause } },
        { "shift+period", { RCType::Pause } },
        { "less", {} },
        { "shift+less", {} },
    };

    for (auto layout : { "us", "de" })
    {
        ASSERT_TRUE (XScreen::setKeyboardLayout (layout));

        for (const auto& c : cases)
        {
            // The US layout has no key of its own for "<": xdotool would borrow one.
            if (juce::String (layout) == "us" && juce::String (c.keys).contains ("less"))
                continue;

            ASSERT_TRUE (XScreen::pressKey (c.keys));
            const auto sent = commandsWithin (800ms);
            EXPECT_EQ (namesOf (sent), namesOf (c.sent)) << layout << " " << c.keys;
        }
    }
}

TEST_F (KeyJourneys, ANextCueChosenOnAnotherShowNeverGoesBackToTheLastShowsCue)
{
    // A next cue the host takes, on the first show.
    ASSERT_TRUE (XScreen::pressKey ("Down"));
    EXPECT_EQ (namesOf (commandsWithin (1500ms)), namesOf ({ RCType::SetNextCue }));

    ASSERT_TRUE (clickAt (showLayout.disconnect.getCentre()));
    ASSERT_TRUE (eventually ([&] { return connectScreenShown(); }, 5s));

    // Connected again, to a host with another show that has not said which cue is next: it
    // sends its show and nothing else (the simulator answers pings only, but for the record
    // written, so the screen is not dimmed as a silent host's).
    ASSERT_TRUE (simulator->writeLine ("{\"cmd\": \"pongs-only\", \"on\": true}"));
    const auto row = connectLayoutWithRecent.buttonRow;
    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + juce::Point<int> (row.getX() + 40, row.getCentreY())));
    ASSERT_TRUE (simulatorReceived (RCType::ConnectRequest));
    ASSERT_TRUE (simulator->writeLine (
        "{\"RCType\": 100, \"props\": {\"HostName\": \"Second Host\", \"ShowID\": 77, \"ShowName\": \"Second\", "
        "\"Size\": 4}, \"children\": [{\"type\": \"S0\", \"props\": {\"SID\": 1, \"SN\": \"One\"}}, "
        "{\"type\": \"S1\", \"props\": {\"SID\": 2, \"SN\": \"Two\"}}, {\"type\": \"S2\", \"props\": {\"SID\": 3, "
        "\"SN\": \"Three\"}}, {\"type\": \"S3\", \"props\": {\"SID\": 4, \"SN\": \"Four\"}}]}"));
    ASSERT_TRUE (eventually ([&] { return pageInPlace(); }, 10s)) << "the show screen";

    // The operator chooses before any cue state; the host never confirms it. The red "not taken
    // by host" says so, and the card keeps the choice (cue 1 of this show, "1 - Two"), never the
    // first show's cue: what it shows is what a card showing the choice draws.
    const auto cardTitle = showLayout.nextCueCard.withHeight (30);
    const auto redInTitle = [&]
    { return countPixels (shot (cardTitle), [] (juce::Colour c) { return near (c, juce::Colour (0xffef4444), 40); }); };
    const auto cardValue =
        RemoteUI::StatusCard::metricsFor (showLayout.nextCueCard.getWidth(), showLayout.nextCueCard.getHeight()).value
        + showLayout.nextCueCard.getPosition();

    ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    const auto before = shot (cardValue);
    ASSERT_TRUE (XScreen::pressKey ("Down"));
    EXPECT_TRUE (simulatorReceived (RCType::SetNextCue));
    ASSERT_TRUE (eventually ([&] { return ! sameImage (shot (cardValue), before); }, 2s)) << "the choice shown";
    const auto chosen = shot (cardValue);
    EXPECT_TRUE (eventually ([&] { return redInTitle() > 20; }, 3s)) << "the warning";
    EXPECT_TRUE (sameImage (shot (cardValue), chosen)) << "no going back to the first show's cue";
    saveScreenshot ("next-cue-second-show");
}
