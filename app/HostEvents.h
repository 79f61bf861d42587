#pragma once

#include "protocol/ClientListener.h"

class MainComponent;

/**
    What the connection's client reports, applied to the screens: statuses to the status line
    and the header, the host's show to the show view, the PIN request to the overlay.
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
    void hostTick (juce::uint32 nowMs, juce::uint32 silentMs) override;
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

private:
    MainComponent& owner;
};
