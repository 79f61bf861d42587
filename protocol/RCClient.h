#pragma once

#include "protocol/ClientCore.h"
#include "protocol/ClientLink.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

/**
    The protocol client's shell: the remote's half of one connection to one host, always held
    through a std::shared_ptr (the receive path needs the weak self-reference). What the
    connection does is decided by its ClientCore; this carries it out with the real sockets
    (ClientLink), the receiver thread, the message loop and one timer, and reports to the
    program through its ClientListener.

    Threads: the link's receiver thread reads each datagram, has OscPacket check it and the
    framework's decoder read it, and calls oscMessageReceived, which only copies the blob and
    posts it to the message thread together with a strong reference to the client. Everything
    else (timer, sends, handlers, construction and tear-down) runs on the message thread, and
    the last strong reference is always released there.

    Implemented in two files: RCClient.cpp (its life, its sockets and its timer) and
    RCClientReceive.cpp (what arrives, and how it reaches the message thread).
*/
class RCClient : public juce::Timer,
                 public std::enable_shared_from_this<RCClient>,
                 private ClientCore::Outlet
{
public:
    static constexpr int receivePort = 9211;
    static constexpr int hostPort = 9212;
    static constexpr int tickInterval = (int) ConnectionMachine::busyTickMs; // the first tick, at a start
    static const juce::String address;                                       // "/quentaro"

    static constexpr int maxRows = HostMessages::maxRows;

    /** Records waiting for the message thread beyond this many are dropped on arrival: a flood
        of datagrams can neither grow memory without bound nor block the receiver thread, and
        the host's steady traffic (a handful of records a second) never comes near it. */
    static constexpr int maxPendingRecords = 256;

    explicit RCClient (ClientListener& listener);
    ~RCClient() override;

    /** Ends everything the client does: its timer, its sockets and its receiver thread. Called
        when the connection lets it go (records still queued for it may keep it alive a while,
        doing nothing) and by the destructor. Message thread. */
    void stop();

    /** Receiver thread: copies the blob of an accepted message and posts it to the message
        thread, with the address it came from. */
    void oscMessageReceived (const juce::OSCMessage& message, const juce::String& source);

    /** Whether a message is one the client takes: addressed to "/quentaro" (matched as the
        framework matches a listener's address, OscPacket::addressMatches) and carrying exactly
        one argument, a non-empty blob. Plain logic, any thread; oscMessageReceived and the
        fuzzing harness both use it. */
    static bool accepts (const juce::OSCMessage& message);

    /** The core's tick (ClientCore::tick), then the timer armed for its next one. */
    void timerCallback() override;

    static constexpr juce::uint32 quickPingsAfterMs = ClientCore::quickPingsAfterMs;
    static constexpr int quickPingMs = (int) ClientCore::quickPingMs;

    //==============================================================================
    // Sending (message thread). sendRaw is the only way a message leaves the program: it
    // stamps "IP", wraps the bytes in a "/quentaro" blob and sends one datagram to the host;
    // failures are silent.
    void sendRaw (const void* data, size_t size);
    void sendRecord (const juce::ValueTree& record) { send (record); }

    void sendHello() { core.sendHello(); }
    void sendConnectRequest() { core.sendConnectRequest(); }
    void sendPlay() { core.send (RCType::Play); }
    void sendPause() { core.send (RCType::Pause); }
    void sendStop() { core.send (RCType::Stop); }
    void sendPlayNext() { core.send (RCType::PlayNext); }
    void sendPlayPrev() { core.send (RCType::PlayPrev); }
    void sendPosition (double position);
    void sendNextCue (int index) { core.sendNextCue (index); }
    void sendPing() { core.sendPing(); }
    void askForHostState() { core.askForHostState(); }

    /** The operator's PIN (ClientCore::submitPin). */
    void submitPin (const juce::String& pin) { core.submitPin (pin); }
    bool isAskingForPin() const noexcept { return core.isAskingForPin(); }

    static constexpr int pinRequestDelayMs = (int) ClientCore::pinRequestDelayMs;

    //==============================================================================
    /** Message thread: parses one record that came from the given address and hands it to the
        core. */
    void handleIncoming (const juce::MemoryBlock& bytes, const juce::String& source);

    /** Binds the receiving socket to port 9211 on all local IPv4 addresses, starting the
        receiver thread only when the binding succeeds. Returns whether it did;
        receiverConnected is set either way. */
    bool connectReceiver();

    /** Opens a fresh sending socket aimed at the host's port 9212 (ClientLink::openSender), and
        the connection's addresses start there. */
    bool openSender (const juce::String& hostText);
    void closeSender() { link.closeSender(); }
    bool hasSender() const noexcept { return link.hasSender(); }
    const juce::String& getHostAddress() const noexcept { return link.getHostAddress(); }
    void setOtherHostAddresses (const juce::StringArray& others) { link.setOtherHostAddresses (others); }
    bool acceptsSource (const juce::String& senderAddress) const { return link.acceptsSource (senderAddress); }

    /** Datagrams dropped on arrival because they came from anywhere but the host. */
    int strangerDatagrams() const noexcept { return link.strangerDatagrams.load(); }

    /** Addresses other than the host's that proved to be the host's by answering its pings. */
    juce::StringArray getProvenSources() const { return link.getProvenSources(); }

    //==============================================================================
    // A network that changes under a running connection (message thread; see ClientCore)
    bool isHostSilent() const { return core.isHostSilent(); }
    bool isHostSettled() const { return core.isHostSettled(); }
    juce::String ignoredRecordsSource() const { return core.ignoredRecordsSource(); }

    /** The host was found at another address (discovery lists it there now): datagrams go
        there and are taken from there and from its other addresses, and the host is asked to
        connect again at once. */
    void moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses);

    /** Follows the host among the addresses discovery lists for it (ClientCore::followHost);
        datagrams are then taken from all of them. */
    HostAddresses::Step followHost (const juce::StringArray& listedAddresses, bool holdOff);

    const HostAddresses& getAddresses() const noexcept { return core.getAddresses(); }

    /** The tick sleeps until the core has something due; every 100 ms only while searching or
        while the host is silent. Message thread. */
    void startTicking();

    /** No more ticks but those a test gives by calling timerCallback itself. */
    void stopTicking();

    /** The next tick comes within this time at the latest (something started that times out). */
    void wakeWithin (juce::uint32 ms) override;

    /** The connection's state: 0 searching, 1 waiting for a show, 2 a show loaded. */
    int connectionState() const noexcept { return (int) core.connection.state; }

    /** Whole seconds since some fixed moment (the system's start), never going back. */
    static juce::int32 steadySeconds();
    static juce::uint32 steadyMsIntoSecond();

    /** The PIN the host took, kept so that a connection resumed after a crash needs nobody
        at the keyboard; and such a PIN given to a new connection. Message thread. */
    juce::String acceptedPin() const { return core.acceptedPin(); }
    void pinTakenBefore (const juce::String& pin) { core.pinTakenBefore (pin); }

private:
    ClientListener& listener;

public:
    // Before the references into it below.
    ClientCore core;

    /** The core's clocks and what it knows of this machine's addresses, replaceable by tests:
        now in whole seconds of a steady clock (never the wall clock: one stepped back by a time
        server would hold up reconnection for the size of the step, one stepped forward would
        say "Connection failed" of a host that answers), a steady millisecond clock, how far
        the seconds clock is into its second; this machine's IPv4 addresses, and the address of
        the kernel's route to the host. */
    std::function<juce::int32()>& clock = core.clock;
    std::function<juce::uint32()>& millisecondClock = core.millisecondClock;
    std::function<juce::uint32()>& msIntoSecond = core.msIntoSecond;
    std::function<juce::StringArray()>& localInterfaces = core.localInterfaces;
    std::function<juce::String (const juce::String&)>& routeToHost = core.routeToHost;

    ConnectionMachine& connection = core.connection;
    juce::String& localAddress = core.localAddress;
    juce::uint32& lastRecordMs = core.lastRecordMs;
    juce::uint32& lastPingTime = core.lastPingTime;

    bool positionDragging = false;
    std::atomic<bool> stopped { false };
    bool receiverConnected = false;

private:
    struct PostedRecord;

    static void releaseOnMessageThread (std::shared_ptr<RCClient> client);

    // What the core asks of its shell (ClientCore::Outlet).
    void send (const juce::ValueTree& record) override;
    bool aimAt (const juce::String& hostText) override { return link.openSender (hostText, hostPort); }
    juce::String destination() const override { return link.getHostAddress(); }
    bool isCurrent() const override;

    ClientLink::Judgement judgeForeign (const juce::OSCMessage& message);
    void armTick (juce::uint32 ms);

    std::atomic<int> pendingRecords { 0 };
    bool ticking = false;       // the tick schedules itself (not while a test gives the ticks)
    juce::uint32 tickDueMs = 0; // when the armed tick comes

    // Last, so that it goes first: its receiver thread stops before anything it reaches goes.
    ClientLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RCClient)
};
