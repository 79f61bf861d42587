/*
 * Stands in for the client's listener: each report the client makes becomes one line appended to
 * reports, in the order received, while ping loss and host-heard counts go into fields instead.
 * The client's questions are answered from public fields that a test sets directly (current,
 * showScreenShown) or that showLoaded updates (loadedShowId).
 */
#pragma once

#include "protocol/ClientListener.h"
#include "protocol/RCClient.h"

/** Writes down every report, as one line each, and answers the client's questions. */
class RecordingListener : public ClientListener
{
public:
    // Compares addresses: only the very object current points at counts, and while current is null
    // no client does.
    bool isCurrentClient (const RCClient& client) const override { return current == &client; }
    bool isShowScreenShown() const override { return showScreenShown; }
    int getLoadedShowId() const override { return loadedShowId; }

    void connectionStatusChanged (ConnectionStatus status) override { add ("status " + juce::String ((int) status)); }
    // Only the sign is kept (-1 when negative, else 0), so recorded lines do not vary with
    // measured timing.
    void latencyChanged (int ms) override { add ("latency " + juce::String (ms < 0 ? -1 : 0)); }
    void pingLossChanged (int percent) override { lossPercent = percent; }
    std::optional<juce::uint32> hostTick (juce::uint32, juce::uint32) override { return std::nullopt; }
    void hostHeard() override { ++heard; }
    void nextCueSent (int cue) override { add ("nextCueSent " + juce::String (cue)); }
    void pinRequired() override { add ("pinRequired"); }
    void pinRejected() override { add ("pinRejected"); }
    void hostDisconnected() override { add ("hostDisconnected"); }
    void hostAnnounced (const HostMessages::ShowInfo& info) override { add ("host " + info.hostName); }
    void showUnloaded() override { add ("showUnloaded"); }

    void showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs) override
    {
        // Set before the line is added, so getLoadedShowId reports this show from now on; it stays
        // -1 until a show loads.
        loadedShowId = info.showId;
        add (
            "showLoaded " + juce::String (info.showId) + " " + info.showName + " " + juce::String ((int) songs.size()));
    }

    void cueStateReceived (const HostMessages::CueState& s) override
    {
        add ("cues " + juce::String (s.current) + " " + juce::String (s.next));
    }

    void transportStateReceived (const HostMessages::TransportState& s) override
    {
        add ("transport " + juce::String (s.position) + "/" + juce::String (s.maxPosition) + " " + s.time);
    }

    void cueTableReceived (const HostMessages::CueTable& t) override { add ("table " + t.json); }
    void markerLoopStateReceived (const HostMessages::MarkerLoopState& s) override { add ("loop " + s.markerNum); }
    void hotCueListReceived (std::vector<HostMessages::HotCueEntry> cues) override
    {
        add ("hotCues " + juce::String ((int) cues.size()));
    }

    void add (const juce::String& line) { reports.add (line); }

    const RCClient* current = nullptr;
    bool showScreenShown = false;
    int loadedShowId = -1;
    // Counts hostHeard calls; nothing is added to reports for them.
    int heard = 0;
    int lossPercent = -1; // the last share of pings lost reported
    juce::StringArray reports;
};
