/*
 * Builds and runs the show screen. The constructor wires the cards, slider, tabs and page to
 * ShowCommands, and the host-facing methods update ShowState first, then the cards and the page
 * bridge, ending in stageChanged. Time comes from clockNow, which is the client's clock when there
 * is a client. hostTick runs on the client's tick and returns when it is next needed, while
 * wakeClientWithin pulls that tick closer when a time-out starts. A 16 ms timer drives the MIDI
 * panel's slide and stops once the layout step reports no more movement.
 */
#include "show/Show.h"

#include "show/DemoShow.h"
#include "show/PageFunctions.h"

namespace
{
const juce::String noValue { "-" };
const juce::String zeroTime { "00:00:00:00" };
} // namespace

// Members are built in declaration order, so clientSource is copied into commands before getClient
// takes it by move.
Show::Show (ShowCommands::ClientSource clientSource)
    : commands (*this, clientSource),
      page (*this, [this] (juce::WebBrowserComponent::Options options) { return withNativeFunctions (options); }),
      getClient (std::move (clientSource))
{
    addAndMakeVisible (header);
    addAndMakeVisible (showCard);
    addAndMakeVisible (nowPlayingCard);
    addAndMakeVisible (nextCueCard);

    // A press that was dropped says so where the operator looks, rather than seeming taken.
    commands.onIgnored = [this] (ShowCommands::Command command, ShowCommands::Ignored why)
    { header.showNotice (ShowCommands::ignoredText (command, why), Palette::amber); };

    // A page that comes up (again) shows the row playing now.
    page.onReady = [this]
    {
        if (state.currentCue >= 0)
            scrollToCueRow (state.currentCue);
    };
    // onReady is set before the page is created, so the page's first readiness already has a
    // handler.
    page.create();

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setColour (juce::Slider::trackColourId, Palette::raisedOutline);
    positionSlider.setColour (juce::Slider::thumbColourId, Palette::accentGreen);
    positionSlider.setColour (juce::Slider::backgroundColourId, Palette::surface);
    addAndMakeVisible (positionSlider);

    timeLabel.setFont (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    timeLabel.setColour (juce::Label::textColourId, Palette::primaryText);
    timeLabel.setText (zeroTime, juce::dontSendNotification);
    addAndMakeVisible (timeLabel);

    // Only the operator's own drag moves the host: changes made by code send nothing.
    positionSlider.onValueChange = [this]
    {
        if (positionSlider.isMouseButtonDown())
            commands.sendPosition (positionSlider.getValue());
    };
    positionSlider.onDragStart = [this] { commands.setPositionDragging (true); };
    positionSlider.onDragEnd = [this] { commands.setPositionDragging (false); };

    addAndMakeVisible (controlPanel);
    // The hot-cue panel starts hidden; showMidiTab makes it visible.
    addChildComponent (hotCuePanel);

    showTabButton.setName ("Show");
    midiTabButton.setName ("MIDI");
    showTabButton.onClick = [this] { showShowTab(); };
    midiTabButton.onClick = [this] { showMidiTab(); };
    addAndMakeVisible (showTabButton);
    addAndMakeVisible (midiTabButton);
    updateTabButtons(); // the Show tab is the one selected until the MIDI tab opens

    header.disconnectButton.onClick = [this]
    {
        // The flag is read before exitDemo runs, so the callback still learns whether a demo was
        // left.
        const auto wasDemo = state.demoMode;

        if (wasDemo)
            exitDemo();

        // Clearing the show id closes the controls gate (noShow) until another show loads.
        state.showId = -1;

        if (onDisconnectClicked != nullptr)
            onDisconnectClicked (wasDemo);
    };

    // The cards start with dashes and the time at zero.
    clearDisplay();
}

Show::~Show()
{
    // Stops the slide animation before the members are destroyed.
    stopTimer();
}

juce::WebBrowserComponent::Options Show::withNativeFunctions (juce::WebBrowserComponent::Options options)
{
    return PageFunctions::withNativeFunctions (
        options, commands, [this] { page.pageLoaded(); },
        [this] (const juce::String& keyCode, bool repeat)
        {
            if (onKeyboardGrab != nullptr)
                onKeyboardGrab (keyCode, repeat);
        });
}

//==============================================================================
void Show::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    // The strip behind the transport row is 44 px tall, or the whole height when the view is
    // shorter.
    const auto strip = juce::jmin (getHeight(), 44);
    g.setColour (Palette::surface);
    g.fillRect (0, getHeight() - strip, getWidth(), strip);

    if (getWidth() > 0)
    {
        g.setColour (Palette::outline);
        g.fillRect (0, getHeight() - strip, getWidth(), 1);
    }
}

void Show::resized()
{
    // The layout is recomputed from the current slide values on each call, so the timer only
    // changes those values and calls resized. contentHeight is kept for showMidiTab's target.
    const auto layout = ShowLayout::computeLayout (getWidth(), getHeight(), panelHeight, panelSlideOffset);
    contentHeight = layout.contentHeight;

    showTabButton.setBounds (layout.showTab);
    midiTabButton.setBounds (layout.midiTab);
    header.setBounds (layout.header.getUnion (layout.disconnect));
    showCard.setBounds (layout.showCard);
    nowPlayingCard.setBounds (layout.nowPlayingCard);
    nextCueCard.setBounds (layout.nextCueCard);
    controlPanel.setBounds (layout.controlPanel);

    if (panelHeight > 0)
    {
        hotCuePanel.setBounds (layout.hotCuePanel);
        controlPanel.toFront (false); // the sliding panel passes behind the transport buttons
    }

    positionSlider.setBounds (layout.slider);
    timeLabel.setBounds (layout.time);
    // The page is placed in view only while the show is visible and not covered; otherwise place
    // gets false.
    page.place (layout.webView, isVisible() && ! pageCovered);
}

void Show::visibilityChanged()
{
    placePage();
}

void Show::setPageCovered (bool covered)
{
    // Only an actual change of the flag moves the page.
    if (std::exchange (pageCovered, covered) != covered)
        placePage();
}

void Show::placePage()
{
    // Placing the page needs the full layout, so this reruns resized.
    resized();
}

//==============================================================================
void Show::timerCallback()
{
    // animationStep moves the panel toward its target and says whether it still moves. One last
    // resized shows the final height before the timer stops.
    const auto moving = ShowLayout::animationStep (panelHeight, panelTargetHeight, panelSlideOffset, midiPanelShown);
    resized();

    if (! moving)
        stopTimer();
}

void Show::showShowTab()
{
    if (! midiPanelShown)
        return;

    midiPanelShown = false;
    panelTargetHeight = 0;
    // The panel hides at once, while panelHeight is carried back to 0 by the timer.
    hotCuePanel.setVisible (false);
    updateTabButtons();
    startTimer (16);
    resized();
}

void Show::showMidiTab()
{
    if (midiPanelShown)
        return;

    midiPanelShown = true;
    // The offset and the target both start at the panel's full height, taken from the last
    // layout's contentHeight. The timer's animationStep carries the slide from there.
    const auto target = ShowLayout::midiPanelTarget (contentHeight);
    panelSlideOffset = target;
    panelTargetHeight = target;
    hotCuePanel.setVisible (true);
    updateTabButtons();
    startTimer (16);
    resized();
}

void Show::updateTabButtons()
{
    const auto paintTab = [] (juce::TextButton& tab, bool selected)
    {
        tab.setColour (juce::TextButton::buttonColourId, selected ? Palette::outline : Palette::transparent);
        tab.setColour (juce::TextButton::textColourOffId, selected ? Palette::primaryText : Palette::secondaryText);
    };

    paintTab (showTabButton, ! midiPanelShown);
    paintTab (midiTabButton, midiPanelShown);
}

//==============================================================================
void Show::hostAnnounced()
{
    // The announcement is timed so that nextAskInMs can say when to ask for the cue state. The
    // client is woken within that time rather than at its usual tick.
    state.announced (clockNow());

    if (const auto due = state.nextAskInMs (clockNow()))
        wakeClientWithin (*due);
}

void Show::setHostName (const juce::String& name)
{
    // An empty name keeps the name already shown.
    if (name.isEmpty())
        return;

    state.hostName = name;
    header.updateText();
}

void Show::setShowName (const juce::String& name)
{
    state.showName = name;
    header.updateText();
}

void Show::loadShow (int newShowId, const juce::String& newShowName, std::vector<Song> newSongs)
{
    state.load (newShowId, std::move (newSongs), clockNow());
    updateCardTitles (clockNow());
    showCard.setValue (newShowName);
    setShowName (newShowName);

    // An attached page is given windowOnload again so it picks up the new show.
    if (page.bridge.isAttached())
        page.bridge.windowOnload();

    stageChanged();
}

void Show::applyCueState (int current, int next)
{
    const auto now = clockNow();
    // change reports whether the current and next cues moved, and gives the previous current cue,
    // which the page needs to unmark its old row.
    const auto change = state.applyCueState (current, next, now);
    updateCardTitles (now);

    nowPlayingCard.setValue (state.cueText (state.currentCue));
    nextCueCard.setValue (state.cueText (state.nextCue));
    stageChanged();

    // Without a client or an attached page only the cards change; the page's rows stay as they
    // were.
    if (getClient == nullptr || getClient() == nullptr || ! page.bridge.isAttached())
        return;

    if (change.currentChanged)
    {
        page.bridge.setCurrentCue (state.currentCue, change.previousCurrent);
        scrollToCueRow (state.currentCue);
    }

    // The page's setCurrentCue moves its next cue to the row after the current one: the host's
    // own next cue is said again after it, also when it did not change (a first cue state of
    // "2, next 0" left the page marking 3 while the card said 0).
    if (change.nextChanged || change.currentChanged)
        setNextCue (next);
}

void Show::setNextCue (int cue)
{
    state.setNextCue (cue);
    nextCueCard.setValue (state.cueText (cue));
    stageChanged();

    if (page.bridge.isAttached())
        page.bridge.setNextCue (cue);

    scrollToCueRow (cue);
}

void Show::scrollToCueRow (int cue)
{
    if (page.bridge.isAttached())
        page.bridge.scrollToCueRow (cue);
}

//==============================================================================
void Show::setHostSilence (juce::uint32 silentMs)
{
    // Below silenceShownAfterMs the count is 0. Otherwise whole seconds are shown: 2500 ms gives 2
    // and 3999 ms gives 3.
    const auto seconds = silentMs >= silenceShownAfterMs ? (int) (silentMs / 1000) : 0;
    const auto dimmedBefore = header.getSilentSeconds() > 0;

    // Most ticks repeat the same whole second and return here without touching the header.
    if (seconds == header.getSilentSeconds())
        return;

    header.setSilentSeconds (seconds);

    // The cards and the page change their dimming only when the count crosses between 0 and
    // non-zero, not on each new second.
    if (dimmedBefore != (seconds > 0))
    {
        // The last state the host gave stays readable, but nobody takes it for the current one.
        for (auto* card : { &showCard, &nowPlayingCard, &nextCueCard })
            card->setAlpha (seconds > 0 ? dimmedAlpha : 1.0f);

        page.bridge.setHostSilent (seconds > 0);
    }

    stageChanged();
}

void Show::matchPageToWindowScale()
{
    page.placeAgainAtNewScale();
    // The width comes from a layout with panel height and offset 0, so the page's zoom does not
    // depend on the current slide.
    page.bridge.fitToLogicalWidth (ShowLayout::computeLayout (getWidth(), getHeight(), 0, 0).webView.getWidth());
}

std::optional<juce::uint32> Show::hostTick (juce::uint32 nowMs, juce::uint32 silentMs)
{
    setHostSilence (silentMs);

    // No answer in time: the screen goes back to the next cue the host last named; a host that
    // has named none leaves the operator's choice on the card.
    if (state.nextCueConfirmation.tick (nowMs) && state.hostNextCue.has_value() && state.nextCue != *state.hostNextCue)
        setNextCue (*state.hostNextCue);

    state.commandConfirmation.tick (nowMs);

    // askHostNow decides from the time whether the host's state is due again; without a client
    // nothing is asked.
    if (state.askHostNow (nowMs))
        if (auto* client = getClient != nullptr ? getClient() : nullptr)
            client->askForHostState();

    // The titles are refreshed on each tick because the not-taken warning ends by time alone.
    updateCardTitles (nowMs);
    return nextTickInMs (nowMs, silentMs);
}

std::optional<juce::uint32> Show::nextTickInMs (juce::uint32 nowMs, juce::uint32 silentMs) const
{
    // The silence sign appears at silenceShownAfterMs, then counts whole seconds.
    const auto silence = silentMs < silenceShownAfterMs ? silenceShownAfterMs - silentMs : 1000 - silentMs % 1000;
    auto next = silence;

    // Each confirmation's time-out and the next ask can bring the tick sooner; an empty one adds
    // nothing.
    for (const auto other : { state.nextCueConfirmation.nextChangeInMs (nowMs),
             state.commandConfirmation.nextChangeInMs (nowMs), state.nextAskInMs (nowMs) })
        if (other.has_value())
            next = juce::jmin (next, *other);

    return next;
}

void Show::wakeClientWithin (juce::uint32 ms)
{
    if (auto* client = getClient != nullptr ? getClient() : nullptr)
        client->wakeWithin (ms);
}

juce::uint32 Show::clockNow() const
{
    // The client's clock, which its tick goes by (a test moves it).
    if (auto* client = getClient != nullptr ? getClient() : nullptr)
        return client->millisecondClock();

    // Without a client the time comes from juce::Time's millisecond counter.
    return juce::Time::getMillisecondCounter();
}

void Show::nextCueSent (int cue)
{
    const auto now = clockNow();
    state.nextCueConfirmation.sent (cue, now);
    updateCardTitles (now);
    // The client's tick must come within the answer window so that the not-taken state is reached
    // on time.
    wakeClientWithin (NextCueConfirmation::answerWithinMs);
}

void Show::commandSent (CommandConfirmation::Command command, int cue)
{
    const auto now = clockNow();
    // The confirmation gets the cue list and the last measured round trip along with the command.
    state.commandConfirmation.sent (command, state.cues(), now, state.roundTripMs, cue);
    updateCardTitles (now);

    // Only a confirmation that is now waiting has a time-out to wake for.
    if (const auto due = state.commandConfirmation.nextChangeInMs (now))
        wakeClientWithin (*due);
}

void Show::transportArrived (int maxPosition, int position, const juce::String& time)
{
    const auto now = clockNow();
    state.commandConfirmation.transportArrived (position, time, now);
    state.transport.arrived (maxPosition, position, now);
    updateCardTitles (now);
    stageChanged();

    // A flag that came while the transport moved goes once it stands still.
    if (state.commandConfirmation.isFlagged())
        if (const auto due = state.commandConfirmation.nextChangeInMs (now))
            wakeClientWithin (*due);
}

void Show::setLatency (int milliseconds)
{
    header.setLatency (milliseconds);

    // A negative latency still reaches the header, but roundTripMs keeps its last measured value.
    if (milliseconds >= 0)
        state.roundTripMs = milliseconds;
}

void Show::updateCardTitles (juce::uint32 nowMs)
{
    const auto confirmation = state.nextCueConfirmation.getState (nowMs);
    // The title turns red only for notTaken; sent and settled use the muted colour.
    nextCueCard.setTitle (NextCueConfirmation::titleFor (confirmation),
        confirmation == NextCueConfirmation::State::notTaken ? Palette::errorRed : Palette::mutedText);

    const auto flagged = state.commandConfirmation.isFlagged();
    nowPlayingCard.setTitle (CommandConfirmation::titleFor (flagged), flagged ? Palette::errorRed : Palette::mutedText);
}

//==============================================================================
void Show::resetSession()
{
    if (state.demoMode)
        exitDemo();

    state.clearSession();
    hotCuePanel.setHotCues ({});
    header.updateText();
    clearDisplay();
    page.bridge.clearShow();
    // A time of 0 is passed; the titles are read from the freshly cleared state.
    updateCardTitles (0);
    setHostSilence (0);
    // Negative latency and ping loss are passed on to the header, and roundTripMs stays unchanged.
    setLatency (-1);
    setPingLoss (-1);

    setControlsEnabled (true);
    header.setDisconnectButtonText ("Disconnect");

    // A reset returns to the Show tab, and the panel slides closed.
    if (midiPanelShown)
        showShowTab();

    stageChanged();
}

void Show::clearDisplay()
{
    showCard.setValue (noValue);
    nowPlayingCard.setValue (noValue);
    nextCueCard.setValue (noValue);
    timeLabel.setText (zeroTime, juce::dontSendNotification);
    // dontSendNotification keeps this reset from calling onValueChange.
    positionSlider.setValue (0.0, juce::dontSendNotification);
}

void Show::setControlsEnabled (bool enabled)
{
    positionSlider.setEnabled (enabled);
    controlPanel.setEnabled (enabled);
    hotCuePanel.setEnabled (enabled);
    // The hot-cue panel is disabled both as a component and in its cue buttons.
    hotCuePanel.setCuesEnabled (enabled);
}

void Show::startDemo()
{
    DemoShow::start (*this);
    stageChanged();
}

void Show::stageChanged()
{
    if (onStageChanged != nullptr)
        onStageChanged();
}

StageFacts Show::stageFacts (StageFacts::Thresholds thresholds) const
{
    // The header's silent seconds are those counted by the last setHostSilence.
    return StageFacts::of (state, clockNow(), header.getSilentSeconds(), thresholds);
}

void Show::exitDemo()
{
    DemoShow::exit (*this);
}
