#pragma once

#include "protocol/ClientCore.h"
#include "show/ShowState.h"

#include <functional>
#include <memory>
#include <optional>

/**
    The remote as the stage simulator runs it: the connection's core, and around it what the
    program does with the core's findings (the PIN card, the show screen and its cards, the
    status line, the status poll that follows the host among its addresses, the records held
    until the show screen is up). The shell's part (ClientCore::Outlet) sends through the
    simulator's network and takes its ticks from the simulator's clock; the filter that lets
    only the host's datagrams in is the link's rule (the address in use, the addresses
    discovery lists, those proven by a pong). One thread.
*/
class SimRemote : private ClientCore::Outlet,
                  private ClientListener
{
public:
    using Send = std::function<void (const juce::ValueTree& record, const juce::String& from, const juce::String& to)>;
    using Clock = std::function<juce::uint32()>;

    SimRemote (Send send, Clock clock);
    ~SimRemote() override;

    //==============================================================================
    // The operator
    void connect (const juce::String& address, const juce::StringArray& listed);
    void disconnect();
    void startDemo();
    void typePin (const juce::String& pin);

    enum class Command
    {
        playNext,
        playPrev,
        fireCue,
        nextCueDown
    };

    void press (Command command, int cue = 0);

    //==============================================================================
    // The stage
    void receive (const juce::ValueTree& record, const juce::String& from, const juce::String& to);

    /** The tick, if due now; the status poll, if due now. */
    void runDue();

    /** When something is due next (the core's tick, the status poll); none when nothing. */
    std::optional<juce::uint32> nextDueMs() const;

    /** The laptop's own address (it changes with the Wi-Fi). */
    juce::String laptopAddress = "10.0.0.10";

    /** What discovery lists for the host now. */
    juce::StringArray listed;

    //==============================================================================
    // What the operator sees, and what the checks read
    bool isLive() const noexcept { return core != nullptr; }
    bool pinCardShown = false, showScreenShown = false, demo = false;
    ConnectionStatus status = ConnectionStatus::noConnection;
    ShowState show;
    ClientCore* getCore() const noexcept { return core.get(); }
    bool tickArmed() const noexcept { return tickDueMs.has_value(); }
    juce::String destinationAddress() const { return aimedAt; }

    /** Records the listener heard, by source, for the stranger check. */
    std::function<void (const juce::ValueTree& record, const juce::String& source)> onHeard;

    /** Moves the status poll made. */
    std::function<void (const juce::String& to)> onMove;

    /** A connection or a show starts afresh: no cue state of the host's is known. */
    std::function<void()> onFreshShow;

    /** Each record applied to the show screen's cards, and each statement of the flag. */
    std::function<void (int current, int next, bool flaggedBefore)> onCueStateApplied;

private:
    // ClientCore::Outlet
    void send (const juce::ValueTree& record) override;
    bool aimAt (const juce::String& hostText) override;
    juce::String destination() const override { return aimedAt; }
    void wakeWithin (juce::uint32 ms) override;
    bool isCurrent() const override { return core != nullptr; }

    // ClientListener
    bool isCurrentClient (const RCClient&) const override { return core != nullptr; }
    bool isShowScreenShown() const override { return showScreenShown; }
    int getLoadedShowId() const override { return show.showId; }
    void connectionStatusChanged (ConnectionStatus newStatus) override;
    void latencyChanged (int ms) override { show.roundTripMs = ms; }
    void pingLossChanged (int) override {}
    std::optional<juce::uint32> hostTick (juce::uint32 nowMs, juce::uint32 silentMs) override;
    void hostHeard() override {}
    void nextCueSent (int cue) override;
    void pinRequired() override;
    void pinRejected() override {}
    void hostDisconnected() override;
    void hostAnnounced (const HostMessages::ShowInfo&) override;
    void showUnloaded() override { show.showId = -1; }
    void showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs) override;
    void cueStateReceived (const HostMessages::CueState& state) override;
    void transportStateReceived (const HostMessages::TransportState&) override {}
    void cueTableReceived (const HostMessages::CueTable&) override {}
    void markerLoopStateReceived (const HostMessages::MarkerLoopState&) override {}
    void hotCueListReceived (std::vector<HostMessages::HotCueEntry>) override {}

    void applyCueState (const HostMessages::CueState& state);
    void statusPoll();
    void endSession();
    bool takes (const juce::ValueTree& record, const juce::String& from);

    Send sendDatagram;
    Clock clock;
    std::unique_ptr<ClientCore> core, retired; // retired: ended inside one of its own calls
    juce::String aimedAt;
    juce::StringArray proven;
    std::optional<juce::uint32> tickDueMs, pollDueMs;
    std::optional<HostMessages::CueState> heldCueState;

    static constexpr juce::uint32 statusPollMs = 500;
};
