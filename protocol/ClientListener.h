#pragma once

#include "protocol/ConnectionStatus.h"
#include "protocol/HostMessages.h"

#include <optional>

class RCClient;

/**
    What a client reports to the program above it: its status, the latency and the host's
    silence, and the host's records to apply. The program implements it; the client knows
    nothing of the screens.

    Every call arrives on the message thread, only from a client that is still the program's
    connection (see isCurrentClient).
*/
class ClientListener
{
public:
    virtual ~ClientListener() = default;

    //==============================================================================
    // What the client asks
    /** Whether the program still holds this client as its connection: records and statuses of
        a client that was let go belong to a connection that is over. */
    virtual bool isCurrentClient (const RCClient& client) const = 0;

    /** Whether the show screen is up (the host's live state is shown only there). */
    virtual bool isShowScreenShown() const = 0;

    /** The identifier of the show on the screen, -1 for none. */
    virtual int getLoadedShowId() const = 0;

    //==============================================================================
    // What the client reports
    virtual void connectionStatusChanged (ConnectionStatus status) = 0;

    /** A round trip in milliseconds, or -1 when it is not known. */
    virtual void latencyChanged (int milliseconds) = 0;

    /** The share of the connection's last pings that got no pong, in whole percent; -1 when
        not known (none judged yet, or none answered). */
    virtual void pingLossChanged (int percent) = 0;

    /** At the client's ticks while the show screen is up: the client's steady clock and how long
        the host has been silent (no record of any kind). Returns how long after this the
        listener next needs a tick (a time-out or a count it shows), none when nothing waits:
        the client sleeps until then, or its own next deadline. */
    virtual std::optional<juce::uint32> hostTick (juce::uint32 nowMs, juce::uint32 silentMs) = 0;

    /** A record of any kind arrived: the host is there. */
    virtual void hostHeard() = 0;

    /** A SetNextCue went to the host. */
    virtual void nextCueSent (int cue) = 0;

    //==============================================================================
    // The host's records
    virtual void pinRequired() = 0;
    virtual void pinRejected() = 0;

    /** The host said goodbye. The listener lets the client go; the client stays alive until
        the call returns. */
    virtual void hostDisconnected() = 0;

    /** Any ShowInfo: who the host is. Followed by showUnloaded or showLoaded when the show
        changed. */
    virtual void hostAnnounced (const HostMessages::ShowInfo& info) = 0;
    virtual void showUnloaded() = 0;
    virtual void showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs) = 0;

    virtual void cueStateReceived (const HostMessages::CueState& state) = 0;
    virtual void transportStateReceived (const HostMessages::TransportState& state) = 0;
    virtual void cueTableReceived (const HostMessages::CueTable& table) = 0;
    virtual void markerLoopStateReceived (const HostMessages::MarkerLoopState& state) = 0;
    virtual void hotCueListReceived (std::vector<HostMessages::HotCueEntry> cues) = 0;
};
