#include "app/MainComponent.h"

#include "app/StatusMessages.h"
#include "lookandfeel/Palette.h"
#include "protocol/ConnectionStart.h"
#include "storage/AppData.h"

namespace
{
const juce::String statusPrefix { "Status : " };
} // namespace

MainComponent::MainComponent()
{
    AppData::dataFolder().createDirectory();

    setSize (1200, 800);

    getLookAndFeel().setUsingNativeAlertWindows (true);
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (connectPanel);

    addAndMakeVisible (show);
    show.setVisible (false);

    show.addKeyListener (this);
    connectPanel.addKeyListener (this);

    statusLabel.setFont (juce::FontOptions (15.0f, juce::Font::plain));
    statusLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (statusLabel);
    setRemoteStatus (ConnectionStatus::noConnection);

    // The header is only seen once a connection starts.
    const auto& connecting = StatusMessages::forStatus (ConnectionStatus::connecting);
    show.setStatus (connecting.text, connecting.colour);

    addAndMakeVisible (pinOverlay);
    pinOverlay.setVisible (false);

    pinOverlay.onSubmit = [this] (const juce::String& text) { submitRemotePin (text); };
    pinOverlay.onCancel = [this] { disconnectRemote(); };
    pinOverlay.onVisibilityChange = [this] (bool visible)
    { show.setPageCovered (visible || (footControllers != nullptr && footControllers->isOverlayShown())); };

    stageSettings = StageViewSettings::load (AppData::dataFolder());
    stageViewButton.onClick = [this] { toggleStageView(); };
    addAndMakeVisible (stageViewButton);
    show.onStageChanged = [this]
    {
        if (stageView != nullptr)
            stageView->update();

        if (stageShare != nullptr)
            stageShare->update();
    };

    addChildComponent (resumeNotice);
    resumeNotice.onCancel = [this] { disconnectRemote(); };

    connectPanel.onConnect = [this] (const juce::String& ip, const juce::String& name) { connectToHost (ip, name); };
    connectPanel.onDemo = [this] { startDemo(); };

    // The page hands keyboard focus back here (its "keyboardGrab"), so the shortcuts work.
    show.onKeyboardGrab = [this] (const juce::String& keyCode, bool repeat) { pageKeyboardGrab (keyCode, repeat); };
    show.onDisconnectClicked = [this] (bool wasDemo)
    {
        showConnectScreen();

        if (wasDemo)
            screenAwake.release();
        else
            disconnectRemote();
    };

    addKeyListener (this);
    setWantsKeyboardFocus (true);

    footControllers = std::make_unique<FootControllers> (*this, show);
    footControllers->isPageCoveredElsewhere = [this] { return pinOverlay.isVisible(); };
    footControllers->overlay.setStageThresholds (stageSettings.thresholds);
    footControllers->overlay.onStageThresholds = [this] (StageFacts::Thresholds thresholds)
    {
        setStageThresholds (thresholds);
        footControllers->overlay.setStageThresholds (stageSettings.thresholds); // as they are used
    };
    followStageSharing();
    resized();
}

MainComponent::~MainComponent()
{
    show.onStageChanged = nullptr;
    stageView = nullptr;
    stageShare = nullptr;
    pinOverlay.onVisibilityChange = nullptr;
    stopTimer (statusPollTimer);
    remote.reset();
    show.stopAnimation();
    show.destroyWebView();
    connectPanel.stopDiscovery();
    setLookAndFeel (nullptr);
    removeKeyListener (this);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void MainComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    connectPanel.setBounds ((w - 820) / 2, (h - 520) / 2, 820, 520);

    const auto strip = juce::jmin (h, 40);
    statusLabel.setBounds (0, h - strip, w, strip);
    show.setBounds (0, 0, w, h - strip);
    pinOverlay.setBounds (0, 0, w, h);
    resumeNotice.setBounds (ResumeNotice::boundsIn (w, h));

    if (footControllers != nullptr)
        footControllers->layOut (w, h, strip);

    // Beside Controls, in the bottom strip of either screen.
    stageViewButton.setBounds (w - 230, h - strip + 6, 110, juce::jmax (0, strip - 12));
}

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto isNew = keys.isNewPress (key.getKeyCode(), juce::Time::getMillisecondCounter());

    // With the PIN overlay up, keys belong to its field (F11 aside).
    if (pinOverlay.isVisible() && key.getKeyCode() != juce::KeyPress::F11Key)
        return false;

    // Matched by the key alone: modifiers and the layout do not change what a key does. Every
    // key is taken either way.
    handleKey (key.getKeyCode(), isNew);
    return true;
}

void MainComponent::handleKey (int keyCode, bool isNew)
{
    // A held F11 goes to full screen once, not back and forth with every repeat.
    if (keyCode == juce::KeyPress::F11Key)
    {
        if (isNew && onToggleFullScreen != nullptr)
            onToggleFullScreen();

        return;
    }

    // V opens or closes the stage view from the show screen (connected or the demo).
    if (keyCode == 'V' || keyCode == 'v')
    {
        if (isNew && show.isVisible())
            toggleStageView();

        return;
    }

    // A held key's repeats give only the commands that move the next cue again; the commands
    // pass the keys' gate (a client, the show screen).
    const auto command = ShowKeys::commandFor (keyCode);

    if (isNew || ShowKeys::repeats (command))
        show.commands.perform (command, ShowCommands::Gate::keys);
}

void MainComponent::pageKeyboardGrab (const juce::String& pageKeyCode, bool repeat)
{
    // Message thread, from the page's native function: after a click anywhere on the page, or
    // with a key the page caught before the window had the keyboard back. Such a key does what
    // it does on the window; its repeats then come here and are told apart as repeats.
    grabKeyboardFocus();

    const auto keyCode = ShowKeys::keyCodeForPageKey (pageKeyCode);

    if (keyCode == 0 || pinOverlay.isVisible())
        return;

    if (! repeat)
        keys.pressedElsewhere (keyCode, juce::Time::getMillisecondCounter());

    handleKey (keyCode, ! repeat);
}

bool MainComponent::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        keys.keysReleased();

    return false;
}

void MainComponent::focusLost (FocusChangeType cause)
{
    focusOfChildComponentChanged (cause);
}

void MainComponent::focusOfChildComponentChanged (FocusChangeType)
{
    // With the focus gone from the window (to the page's, or another program's), a held key's
    // release goes elsewhere.
    if (! hasKeyboardFocus (true))
        keys.forgetHeldKeys();
}

void MainComponent::timerCallback (int timerID)
{
    if (timerID != statusPollTimer)
        return;

    auto* client = getClient();

    if (client == nullptr)
        return;

    followMovedHost (*client);

    switch (client->connection.state)
    {
        case ConnectionMachine::State::showLoaded:
            showShowScreen();

            // On the show screen with the host answering where it is talked to, nothing changes
            // but by the client's events, which start the poll again (HostEvents).
            if (client->isHostSettled())
                stopTimer (statusPollTimer);

            return;

        case ConnectionMachine::State::waitingForShow: setRemoteStatus (ConnectionStatus::waitingForShow); break;

        case ConnectionMachine::State::searching:
            // While the PIN card is up the host is plainly talking: "PIN required" stays.
            if (! client->isAskingForPin())
                setRemoteStatus (ConnectionStatus::hostNotFound);

            break;
    }

    // Until the show screen is up, the next show the host announces is loaded afresh.
    if (! show.isVisible())
        show.state.showId = -1;
}

void MainComponent::pollStatus()
{
    if (remote != nullptr && ! isTimerRunning (statusPollTimer))
        startTimer (statusPollTimer, statusPollInterval);
}

void MainComponent::followMovedHost (RCClient& client)
{
    // A host found by discovery may get a new address (its own new lease), or answer on only one
    // of several: the client follows it among the addresses discovery lists for its service
    // (HostAddresses), never while the PIN card is up (a move asks the host again, and a host
    // that asks for the PIN again would interrupt the operator typing it): the client knows
    // when it asks the operator, the card's own visibility covers the rest.
    const auto& serviceName = show.state.connectName;
    const auto listed = serviceName.isNotEmpty() ? connectPanel.addressesOf (serviceName) : juce::StringArray();
    const auto step = client.followHost (listed, pinOverlay.isVisible());

    if (step.moveTo.isNotEmpty())
    {
        hostAddress = step.moveTo;
        show.state.connectAddress = step.moveTo;
        show.header.updateText();
        rememberConnection();
    }

    // Only an address the host answered at goes to the recent addresses.
    if (step.confirmed.isNotEmpty())
        connectPanel.saveRecentIp (step.confirmed);
}

void MainComponent::showConnectScreen()
{
    connectPanel.setVisible (true);
    show.setVisible (false);
    statusLabel.setVisible (true);
}

void MainComponent::showShowScreen()
{
    const auto appearing = ! show.isVisible();

    connectPanel.setVisible (false);
    resumeNotice.setVisible (false);
    show.setVisible (true);
    statusLabel.setVisible (false);

    // In the same turn of the message loop as the screen itself: the cards, the page, the
    // slider and the hot cues agree from the first frame.
    if (appearing)
        hostEvents.applyHeldState();
}

void MainComponent::setRemoteStatus (const juce::String& text, juce::Colour colour)
{
    show.setStatus (text, colour);
    statusLabel.setText (statusPrefix + text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void MainComponent::setRemoteStatus (ConnectionStatus status)
{
    // Records dropped from one other address while the host is looked for: say whose.
    if (auto* client = getClient(); client != nullptr && StatusMessages::isLookingForHost (status))
    {
        if (const auto source = client->ignoredRecordsSource(); source.isNotEmpty())
        {
            setRemoteStatus (StatusMessages::ignoredAnswersText (source), Palette::alarmRed);
            return;
        }
    }

    const auto& message = StatusMessages::forStatus (status);
    setRemoteStatus (message.text, message.colour);

    if (message.headerText != nullptr)
        show.setStatus (message.headerText, message.headerColour);
}

void MainComponent::connectToHost (const juce::String& ipAddress, const juce::String& hostName)
{
    hostEvents.forgetHeldState();
    ConnectionStart::run (remote, hostEvents, ipAddress, connectPanel.sameHostAddresses (ipAddress));

    hostAddress = ipAddress;
    auto& state = show.state;
    state.connectAddress = ipAddress;
    state.connectName = hostName;
    state.hostName.clear();
    state.showName.clear();
    state.forgetHostsAnswers();

    setRemoteStatus (ConnectionStatus::connecting);
    show.setLatency (-1);
    show.setPingLoss (-1);
    pollStatus();
    screenAwake.hold();
    rememberConnection();
}

void MainComponent::resumeConnection (const LastConnection& connection)
{
    connectPanel.connectToHost (connection.address, connection.serviceName);

    // Before the host's answer arrives (the next turn of the message loop at the earliest): a
    // host that asks for its PIN gets the one it took last time, with nobody at the keyboard.
    if (auto* client = getClient(); client != nullptr && connection.pin.isNotEmpty())
    {
        client->pinTakenBefore (connection.pin);
        rememberConnection();
    }

    resumeNotice.showFor (connection);
}

void MainComponent::rememberConnection()
{
    auto* client = getClient();

    if (client == nullptr)
        return;

    const LastConnection now { hostAddress, show.state.connectName, client->acceptedPin() };

    if (remembered == now)
        return;

    // Written before anything can go wrong with the connection: a crash from here on resumes it.
    // A disk that takes nothing only loses the resume; the connection goes on.
    if (now.save (AppData::dataFolder()).wasOk())
        remembered = now;
}

void MainComponent::forgetConnection()
{
    resumeNotice.setVisible (false);
    remembered.reset();
    LastConnection::forget (AppData::dataFolder());
}

void MainComponent::disconnectRemote()
{
    pinOverlay.setVisible (false);
    remote.reset();
    hostEvents.forgetHeldState();
    stopTimer (statusPollTimer);

    // The show view as a host's goodbye leaves it: the next host, or the demo, never shows
    // this one's rows, cues, hot cues or silence before saying its own.
    show.resetSession();

    setRemoteStatus (ConnectionStatus::noConnection);
    screenAwake.release();
    forgetConnection();
}

void MainComponent::startDemo()
{
    pinOverlay.setVisible (false);
    remote.reset(); // nothing is said to the host
    hostEvents.forgetHeldState();
    stopTimer (statusPollTimer);

    showShowScreen();
    show.startDemo();
    screenAwake.hold();
    forgetConnection();
}

void MainComponent::submitRemotePin (const juce::String& pin)
{
    if (pin.length() != 4)
    {
        pinOverlay.errorLabel.setText ("Enter a 4-digit PIN.", juce::dontSendNotification);
        pinOverlay.pinEditor.grabKeyboardFocus();
        pinOverlay.pinEditor.selectAll();
        return;
    }

    auto* client = getClient();

    if (client == nullptr)
        return;

    client->submitPin (pin.trim());
    setRemoteStatus (ConnectionStatus::verifyingPin);
}
