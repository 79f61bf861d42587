#pragma once

#include "protocol/ClientListener.h"

#include <optional>
#include <vector>

class MainComponent;

/**
    What the connection's client reports, applied to the screens: statuses to the status line
    and the header, the host's show to the show view, the PIN request to the overlay.

    A host may say each thing once. Its cue state, transport, hot cues and marker loop that come
    before the show screen is up are held (the latest of each) and applied as it appears, which
    is as soon as the host's show is loaded.

    Message thread only.
*/
class HostEvents : public ClientListener
{
public:
    explicit HostEvents (MainComponent& owner);

    bool isCurrentClient (const RCClient& client) const override;
    bool isShowScreenShown() const override;
    int getLoadedShowId() const override;

    void connectionStatusChanged (ConnectionStatus status) override;
    void latencyChanged (int milliseconds) override;
    void pingLossChanged (int percent) override;
    std::optional<juce::uint32> hostTick (juce::uint32 nowMs, juce::uint32 silentMs) override;
    void hostHeard() override;
    void nextCueSent (int cue) override;

    void pinRequired() override;
    void pinRejected() override;
    void hostDisconnected() override;
    void hostAnnounced (const HostMessages::ShowInfo& info) override;
    void showUnloaded() override;
    void showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs) override;
    void cueStateReceived (const HostMessages::CueState& state) override;
    void transportStateReceived (const HostMessages::TransportState& state) override;
    void cueTableReceived (const HostMessages::CueTable& table) override;
    void markerLoopStateReceived (const HostMessages::MarkerLoopState& state) override;
    void hotCueListReceived (std::vector<HostMessages::HotCueEntry> cues) override;

    /** A connection starts (or ends): nothing said before it is applied to the next show screen. */
    void forgetHeldState() { held = {}; }

    /** The show screen has just appeared: what the host said before is applied now. */
    void applyHeldState();

private:
    /** The latest of each kind of the host's state that came while the show screen was not up. */
    struct HeldState
    {
        std::optional<HostMessages::CueState> cueState;
        std::optional<HostMessages::TransportState> transport;
        std::optional<std::vector<HostMessages::HotCueEntry>> hotCues;
        std::optional<HostMessages::MarkerLoopState> markerLoop;
    };

    void applyCueState (const HostMessages::CueState& state);
    void applyTransportState (const HostMessages::TransportState& state);
    void applyHotCueList (std::vector<HostMessages::HotCueEntry> cues);
    void applyMarkerLoopState (const HostMessages::MarkerLoopState& state);

    MainComponent& owner;
    HeldState held;
};
