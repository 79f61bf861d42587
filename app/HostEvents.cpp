/*
 * Receives the remote client's events and applies them to the MainComponent that owns it: its show
 * screen, PIN overlay and connection status. Cue, transport, marker loop and hot cue messages that
 * arrive while the show screen is hidden are held, keeping only the latest of each kind.
 * applyHeldState later replays them once. A disconnect tears the session down in a fixed order
 * before the stored connection is forgotten.
 */
#include "app/HostEvents.h"

#include "app/MainComponent.h"

HostEvents::HostEvents (MainComponent& ownerToUse) : owner (ownerToUse) {}

bool HostEvents::isCurrentClient (const RCClient& client) const
{
    // Compares pointers, so events from a client the owner has already replaced compare false.
    return owner.getClient() == &client;
}

bool HostEvents::isShowScreenShown() const
{
    return owner.show.isVisible();
}

int HostEvents::getLoadedShowId() const
{
    return owner.show.state.showId;
}

void HostEvents::connectionStatusChanged (ConnectionStatus status)
{
    owner.setRemoteStatus (status);

    // Anything but a host that answers: the status poll follows it again.
    if (status != ConnectionStatus::connected)
        owner.pollStatus();
}

void HostEvents::latencyChanged (int milliseconds)
{
    owner.show.setLatency (milliseconds);
}

void HostEvents::pingLossChanged (int percent)
{
    owner.show.setPingLoss (percent);
}

std::optional<juce::uint32> HostEvents::hostTick (juce::uint32 nowMs, juce::uint32 silentMs)
{
    return owner.show.hostTick (nowMs, silentMs);
}

void HostEvents::hostHeard()
{
    owner.show.setHostSilence (0);
}

void HostEvents::nextCueSent (int cue)
{
    owner.show.nextCueSent (cue);
}

//==============================================================================
void HostEvents::pinRequired()
{
    owner.setRemoteStatus (ConnectionStatus::pinRequired);

    auto& overlay = owner.pinOverlay;
    // The overlay covers the whole window, and toFront (true) gives it keyboard focus so the PIN
    // can be typed at once.
    overlay.setBounds (owner.getLocalBounds());
    overlay.showForHost();
    overlay.toFront (true);
}

void HostEvents::pinRejected()
{
    auto& overlay = owner.pinOverlay;
    overlay.errorLabel.setText ("Incorrect PIN. Try again.", juce::dontSendNotification);
    overlay.pinEditor.grabKeyboardFocus();
    // Selecting all makes the next keystrokes replace the rejected PIN instead of adding to it.
    overlay.pinEditor.selectAll();
}

void HostEvents::hostDisconnected()
{
    // The session is reset and the connect screen shown before the client is released. Held state
    // is then dropped, so a later connection does not replay this host's cues.
    owner.pinOverlay.setVisible (false);
    owner.show.resetSession();
    owner.showConnectScreen();

    owner.remote.reset(); // the client lives on until the running call returns
    forgetHeldState();
    owner.stopTimer (MainComponent::statusPollTimer);
    owner.setRemoteStatus (ConnectionStatus::disconnectedByHost);
    owner.screenAwake.release();
    owner.forgetConnection();
}

void HostEvents::hostAnnounced (const HostMessages::ShowInfo& info)
{
    owner.pinOverlay.setVisible (false);
    owner.show.setHostName (info.hostName);
    owner.show.hostAnnounced();

    // The host took the PIN sent (if one was): kept for a connection resumed after a crash.
    owner.rememberConnection();
}

void HostEvents::showUnloaded()
{
    owner.show.state.showId = -1; // the next show is new, even under the identifier of the last one
    owner.show.setShowName ({});
}

void HostEvents::showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs)
{
    owner.show.loadShow (info.showId, info.showName, std::move (songs));

    // The show screen comes up with the show, not at the next status poll: a host that sends
    // its cue state right after its show is shown at once, and says it only once.
    owner.showShowScreen();
}

void HostEvents::applyHeldState()
{
    // std::exchange empties held before anything is applied, so each held value is applied once
    // and a later call finds nothing.
    auto state = std::exchange (held, {});

    if (state.cueState)
        applyCueState (*state.cueState);

    if (state.transport)
        applyTransportState (*state.transport);

    if (state.hotCues)
        applyHotCueList (std::move (*state.hotCues));

    if (state.markerLoop)
        applyMarkerLoopState (*state.markerLoop);
}

void HostEvents::cueStateReceived (const HostMessages::CueState& state)
{
    // Each arrival while the screen is hidden overwrites the last one, so only the newest cue
    // state reaches applyHeldState.
    if (owner.show.isVisible())
        applyCueState (state);
    else
        held.cueState = state;
}

void HostEvents::transportStateReceived (const HostMessages::TransportState& state)
{
    if (owner.show.isVisible())
        applyTransportState (state);
    else
        held.transport = state;
}

void HostEvents::markerLoopStateReceived (const HostMessages::MarkerLoopState& state)
{
    if (owner.show.isVisible())
        applyMarkerLoopState (state);
    else
        held.markerLoop = state;
}

void HostEvents::hotCueListReceived (std::vector<HostMessages::HotCueEntry> cues)
{
    if (owner.show.isVisible())
        applyHotCueList (std::move (cues));
    else
        held.hotCues = std::move (cues);
}

void HostEvents::cueTableReceived (const HostMessages::CueTable& table)
{
    // The cue table is not held: it goes straight to the page when there is one and is dropped
    // otherwise.
    if (auto* page = owner.show.getWebBrowser())
        page->setTableData (table.json, table.currentCue, table.nextCue);
}

//==============================================================================
void HostEvents::applyCueState (const HostMessages::CueState& state)
{
    owner.show.applyCueState (state.current, state.next);
}

void HostEvents::applyTransportState (const HostMessages::TransportState& state)
{
    auto& show = owner.show;

    // While the operator drags the position slider, the host's position is not written into it, so
    // the drag is not pulled back; the time label, the page and the show still get the state.
    if (auto* client = owner.getClient(); client == nullptr || ! client->positionDragging)
    {
        // A range that is empty or reversed would leave the slider unusable: keep the last one.
        if (state.maxPosition > 0)
            show.positionSlider.setRange (0.0, (double) state.maxPosition, 0.0);

        // The slider's listeners are notified asynchronously, after this call has returned.
        show.positionSlider.setValue ((double) state.position, juce::sendNotificationAsync);
    }

    show.timeLabel.setText (state.time, juce::dontSendNotification);

    if (auto* page = show.getWebBrowser())
        page->setTransportPosition (state.position);

    show.transportArrived (state.maxPosition, state.position, state.time);
}

void HostEvents::applyMarkerLoopState (const HostMessages::MarkerLoopState& state)
{
    if (auto* page = owner.show.getWebBrowser())
        page->setCurrentMarkerLoop (state.songCue, state.markerNum, state.enabled);
}

void HostEvents::applyHotCueList (std::vector<HostMessages::HotCueEntry> cues)
{
    std::vector<HotCue> hotCues;
    hotCues.reserve (cues.size());

    // The names and colour codes are moved out of the received entries, which this method owns
    // because the vector came by value.
    for (auto& cue : cues)
        hotCues.push_back ({ std::move (cue.cueName), std::move (cue.colourCode) });

    owner.show.hotCuePanel.setHotCues (std::move (hotCues));
}
