#pragma once

#include "share/StageShareServer.h"
#include "show/Show.h"

#include <juce_events/juce_events.h>

/**
    The stage view shared with the phones and tablets on stage: while on, the stage page and the
    view's facts are served read-only at http://ADDRESS:PORT/s/CODE/ (StageShareServer), and
    every change of the facts is published to them, once per change whatever the number of
    browsers. Off, nothing listens. The code is kept in StageViewLink.txt; "New link" replaces
    it. Message thread.
*/
class StageShare
{
public:
    StageShare (Show& show, std::function<StageFacts::Thresholds()> thresholds);
    ~StageShare();

    /** Starts or stops serving; a start that fails (the port is taken) gives the reason and
        leaves nothing listening. */
    juce::Result setSharing (bool on);
    bool isSharing() const noexcept { return server.isListening(); }

    /** A new code: the old address leads nowhere from now on, its browsers are closed. */
    void newLink();

    /** The addresses a phone can open now, one for each IPv4 address of this machine on a
        network (loopback only when there is no other). */
    juce::StringArray links() const;

    /** The facts may have changed (a record, a threshold): publishes them when they did. */
    void update();

    int getPort() const noexcept { return port; }

    /** The port: QUENTARO_STAGE_PORT when it names one, else defaultPort. */
    static int portFrom (const juce::String& environmentValue);

    /** The facts as the stage page reads them from the WebSocket. */
    static juce::String stateJson (const StageFacts& facts);

    /** This machine's names and addresses as a phone's Host header may give them. */
    static juce::StringArray ownHostNames();

    static constexpr int defaultPort = 9280;

private:
    Show& show;
    std::function<StageFacts::Thresholds()> thresholds;
    const int port;
    juce::String code;
    StageShareServer server;
    juce::String lastState;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StageShare)

    JUCE_DECLARE_NON_COPYABLE (StageShare)
};
