// The transport buttons against a loopback host: what each click sends and what it does to
// the page.

#include "panels/RemoteControlPanel.h"

#include "support/ClientFixture.h"

namespace
{
using Button = RemoteControlPanel::TouchButton RemoteControlPanel::*;

// Each button's caption paired with a pointer to its member, listed in the order the component
// test expects them as the panel's children; tests reach a button through panel.*button.
const std::pair<const char*, Button> allButtons[] = {
    { "Play", &RemoteControlPanel::playButton },
    { "Pause", &RemoteControlPanel::pauseButton },
    { "Stop", &RemoteControlPanel::stopButton },
    { "Select Prev", &RemoteControlPanel::selectPrevButton },
    { "Select Next", &RemoteControlPanel::selectNextButton },
    { "Play Prev", &RemoteControlPanel::playPrevButton },
    { "Play Next", &RemoteControlPanel::playNextButton },
};

/** A show of three songs on the show screen, with a control panel of its own. */
class ControlPanel : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // The client reads time from nowMs, so the 400 ms press window runs on the test's clock
        // and only click() or a test moves it.
        client()->millisecondClock = [this] { return nowMs; };
        // Three cues give indices 0 to 2, so in the cases below next 2 is the last cue and 3 is
        // past the end.
        loadShow ({ "Intro", "Ballad", "Finale" });
        // Emptied here so each test's first drain() returns only the records its own clicks sent.
        drain();
    }

    /** A click a second after the last, unless a test holds the clock. */
    void click (Button button)
    {
        // Time moves before the click, so with the default stepMs of 1000 successive clicks stay
        // far outside the 400 ms window; a test lowers stepMs to set the gap before the next
        // click.
        nowMs += stepMs;
        (panel.*button).onClick();
    }

    // Cue state is written straight into the show, with no message, so the cases can check which
    // of the two values a click changed.
    void setCues (int current, int next)
    {
        main.show.state.currentCue = current;
        main.show.state.nextCue = next;
    }

    // Built on the show's commands, so its clicks act on main.show.state and on the records the
    // tests drain.
    RemoteControlPanel panel { main.show.commands };
    // nowMs starts at 100000 and only ever increases; stepMs is the gap the next click() adds.
    juce::uint32 nowMs = 100000, stepMs = 1000;
};

// Puts the button in the given state, renders it and reads the middle pixel; the button is left in
// that state afterwards.
juce::Colour centreOf (juce::Button& button, juce::Button::ButtonState state)
{
    button.setState (state);
    auto image = button.createComponentSnapshot (button.getLocalBounds());
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}
} // namespace

TEST_F (ControlPanel, EachButtonSendsItsCommandAndMovesThePageAsItsRuleSays)
{
    const auto next = [] (int cue) { return WebBridge::setNextCueStatement (cue); };
    const auto scroll = [] (int cue) { return WebBridge::scrollToCueRowStatement (cue); };

    // current and next are set before the click; sent lists the expected record types, nextAfter
    // the expected nextCue and page the expected page statements in order.
    struct Case
    {
        const char* name;
        Button button;
        int current, next;
        std::vector<int> sent;
        juce::String sentId; // the SetNextCue record's "ID"
        int nextAfter;
        juce::StringArray page;
    };

    // Traced: Select Prev from next 2 gives next 1, sends 9 with ID "1", then sets and scrolls to
    // row 1, and at next 0 does nothing. Play Prev from current 2 scrolls to row 1 and leaves
    // nextCue 0. Play Next scrolls to row 1, but not to 3 or -1, which are not rows of the
    // three-cue show.
    const Case cases[] = {
        { "Play", &RemoteControlPanel::playButton, 0, 1, { 2 }, {}, 1, {} },
        { "Pause", &RemoteControlPanel::pauseButton, 0, 1, { 4 }, {}, 1, {} },
        { "Stop", &RemoteControlPanel::stopButton, 0, 1, { 5 }, {}, 1, {} },
        { "Select Prev from 2", &RemoteControlPanel::selectPrevButton, 0, 2, { 9 }, "1", 1, { next (1), scroll (1) } },
        { "Select Prev at the first cue", &RemoteControlPanel::selectPrevButton, 1, 0, {}, {}, 0, {} },
        { "Select Next from 0", &RemoteControlPanel::selectNextButton, -1, 0, { 9 }, "1", 1, { next (1), scroll (1) } },
        { "Select Next at the last cue", &RemoteControlPanel::selectNextButton, 0, 2, {}, {}, 2, {} },
        { "Play Prev from 2", &RemoteControlPanel::playPrevButton, 2, 0, { 7 }, {}, 0, { scroll (1) } },
        { "Play Prev at the first cue", &RemoteControlPanel::playPrevButton, 0, 1, { 7 }, {}, 1, {} },
        { "Play Prev before anything played", &RemoteControlPanel::playPrevButton, -1, 1, { 7 }, {}, 1, {} },
        { "Play Next", &RemoteControlPanel::playNextButton, 0, 1, { 6 }, {}, 1, { scroll (1) } },
        { "Play Next past the end", &RemoteControlPanel::playNextButton, 2, 3, { 6 }, {}, 3, {} },
        { "Play Next without a next cue", &RemoteControlPanel::playNextButton, 2, -1, { 6 }, {}, -1, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setCues (c.current, c.next);
        // Statements from earlier cases are dropped so the page check sees only this click.
        statements.clear();

        click (c.button);
        const auto records = drain();

        EXPECT_EQ (typesOf (records), c.sent);

        // The ID is checked only for the select cases and only when exactly one record came, so
        // records[0] exists even when the type check above failed.
        if (c.sentId.isNotEmpty() && records.size() == 1)
        {
            EXPECT_EQ (MessageRecord::text (records[0], "ID"), c.sentId);
        }

        EXPECT_EQ (main.show.state.nextCue, c.nextAfter);
        // In every case currentCue stays as set: no button changes it on the panel side.
        EXPECT_EQ (main.show.state.currentCue, c.current);
        EXPECT_EQ (statements, c.page);
    }
}

TEST_F (ControlPanel, PlayNextAndPlayPrevGoOutOnceIn400MsAClickApart)
{
    struct Case
    {
        const char* what;
        juce::uint32 apartMs;
        std::vector<int> sent;
    };

    // A double click, a bounce, and two clicks the operator meant.
    const Case cases[] = {
        { "Play Next twice 80 ms apart", 80, { 6 } },
        { "Play Next twice 399 ms apart", 399, { 6 } },
        { "Play Next twice 400 ms apart", 400, { 6, 6 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        click (&RemoteControlPanel::playNextButton);
        // The second click comes apartMs after the first; 80 and 399 give one record and 400 gives
        // two, so a repeat less than 400 ms after the last one is dropped.
        stepMs = c.apartMs;
        click (&RemoteControlPanel::playNextButton);
        // Restored so the next case's first click lands 1000 ms later, outside the window.
        stepMs = 1000;
        EXPECT_EQ (typesOf (drain()), c.sent);
    }

    // Each kind has its own window: Play Prev right after Play Next goes out.
    click (&RemoteControlPanel::playNextButton);
    // Play Prev goes out 50 ms after Play Next, while its own repeat 50 ms after that is dropped,
    // giving 6 then 7.
    stepMs = 50;
    click (&RemoteControlPanel::playPrevButton);
    click (&RemoteControlPanel::playPrevButton);
    stepMs = 1000;
    EXPECT_EQ (typesOf (drain()), (std::vector<int> { 6, 7 }));
}

TEST_F (ControlPanel, NoButtonActsDuringTheDemoWithoutAShowOrWithoutAClient)
{
    const std::pair<const char*, std::function<void()>> closedGates[] = {
        { "demo", [this] { main.show.state.demoMode = true; } },
        { "no show", [this] { main.show.state.showId = -1; } },
        { "no client", [this] { main.remote.reset(); } },
    };

    for (auto& [name, closeGate] : closedGates)
    {
        SCOPED_TRACE (name);
        closeGate();
        // With both cues at 1, any move by a button would show in the checks below.
        setCues (1, 1);
        statements.clear();

        // Each button is clicked once, a second apart, so the press window drops none of them.
        for (auto& [caption, button] : allButtons)
            click (button);

        EXPECT_TRUE (drain().empty());
        EXPECT_TRUE (statements.isEmpty()) << statements.joinIntoString ("\n");
        EXPECT_EQ (main.show.state.currentCue, 1);
        EXPECT_EQ (main.show.state.nextCue, 1);

        // Each gate is reopened before the next; "no client" is last in the list, so no later gate
        // runs without the client.
        main.show.state.demoMode = false;
        main.show.state.showId = 5;
    }
}

TEST_F (ControlPanel, ADroppedPressNeitherLooksTakenNorGoesUnsaid)
{
    // The panel needs a size so its buttons have bounds for centreOf to render.
    panel.setSize (700, 60);
    const auto header = [&] { return main.show.header.headerLabel.getText(); };
    // A button looks pressed when its buttonDown rendering has the centre colour a held
    // TouchButton shows in the last test.
    const auto looksPressed = [&] (Button button)
    { return centreOf (panel.*button, juce::Button::buttonDown) == juce::Colour (0xff16a34a); };

    // A double click on Play Next: the second press does not look taken, and the header says why.
    click (&RemoteControlPanel::playNextButton);
    stepMs = 120;
    // nowMs is still the moment of the first click, 0 ms after it, so Play Next is inside its
    // window.
    EXPECT_FALSE (looksPressed (&RemoteControlPanel::playNextButton));
    EXPECT_TRUE (looksPressed (&RemoteControlPanel::playPrevButton)) << "Play Prev has its own window";
    // Sent 120 ms after the first press, so it is dropped and the header explains it in its own
    // text colour.
    click (&RemoteControlPanel::playNextButton);
    EXPECT_EQ (header(), "Play Next ignored: pressed again within 0.4 s");
    EXPECT_EQ (main.show.header.headerLabel.findColour (juce::Label::textColourId), juce::Colour (0xfffbbf24));
    EXPECT_EQ (typesOf (drain()), std::vector<int> { 6 });

    // Now 520 ms after the first press, outside the window, so buttonDown renders as pressed
    // again.
    nowMs += 400;
    EXPECT_TRUE (looksPressed (&RemoteControlPanel::playNextButton)) << "the window has passed";

    // The notice goes after its moment, and the status is back.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! main.show.header.isNoticeShown(); }, std::chrono::seconds (3)));
    EXPECT_FALSE (header().contains ("ignored"));

    // Closed gates: no button looks pressed, and each press says why it went nowhere.
    const std::tuple<const char*, std::function<void()>, const char*> closedGates[] = {
        { "no show", [this] { main.show.state.showId = -1; }, "Stop ignored: no show loaded" },
        { "demo", [this] { main.show.state.demoMode = true; }, "Stop ignored: the demo sends nothing" },
        { "no client", [this] { main.remote.reset(); }, "Stop ignored: not connected" },
    };

    for (auto& [name, closeGate, text] : closedGates)
    {
        SCOPED_TRACE (name);
        closeGate();

        for (auto& [caption, button] : allButtons)
            EXPECT_FALSE (looksPressed (button)) << caption;

        // Stop is clicked under each closed gate, and the header text names that gate.
        click (&RemoteControlPanel::stopButton);
        EXPECT_EQ (header(), text);
        main.show.state.demoMode = false;
        main.show.state.showId = 5;
    }
}

// Runs without the fixture: each button's caption, visibility, child index and bounds must match
// allButtons order and buttonBounds (600, 60).
TEST (ControlPanelComponent, ButtonsInOrderWithTheirCaptionsAndBounds)
{
    MainComponent main;
    RemoteControlPanel panel { main.show.commands };
    panel.setSize (600, 60);

    int i = 0;

    for (auto& [caption, button] : allButtons)
    {
        auto& b = panel.*button;
        EXPECT_EQ (b.getButtonText(), caption);
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (panel.getIndexOfChildComponent (&b), i);
        EXPECT_EQ (b.getBounds(), RemoteControlPanel::buttonBounds (600, 60)[(size_t) i]) << caption;
        ++i;
    }
}

TEST (ControlPanelComponent, ATouchButtonTurnsGreenWhileHeldDown)
{
    RemoteControlPanel::TouchButton button;
    button.setSize (80, 50);

    // Each of the three states renders its own centre colour.
    EXPECT_EQ (centreOf (button, juce::Button::buttonNormal), juce::Colour (0xff18181b));
    EXPECT_EQ (centreOf (button, juce::Button::buttonOver), juce::Colour (0xff27272a));
    EXPECT_EQ (centreOf (button, juce::Button::buttonDown), juce::Colour (0xff16a34a));
}
