#pragma once

#include "protocol/ClientLink.h"
#include "protocol/ClientListener.h"
#include "protocol/ConnectionMachine.h"
#include "protocol/HostAddresses.h"
#include "protocol/HostProof.h"
#include "protocol/MessageRecord.h"
#include "protocol/PinExchange.h"
#include "protocol/PingLoss.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

/**
    The protocol client: the remote's half of one connection to one host, always held through
    a std::shared_ptr (the receive path needs the weak self-reference). It reports to the
    program through its ClientListener and knows nothing of the screens.

    Threads: the link's receiver thread reads each datagram, has OscPacket check it and the
    framework's decoder read it, and calls oscMessageReceived, which only copies the blob and
    posts it to the message thread together with a strong reference to the client. Everything
    else (timer, sends, handlers, construction and tear-down) runs on the message thread, and
    the last strong reference is always released there.

    Implemented in three files, one idea each: RCClient.cpp (its life, what it sends, the
    addresses it talks to), RCClientTicks.cpp (its tick and its pings) and RCClientReceive.cpp
    (what arrives and what each record does).
*/
class RCClient : public juce::Timer,
                 public std::enable_shared_from_this<RCClient>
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

    /** When something is due: connection requests, pings and the liveness check
        (ConnectionMachine), and the share of pings lost. A ping left unanswered for quickPingMs
        by a host that has said nothing for quickPingsAfterMs is followed by one every
        quickPingMs, until the host says anything: on a lossy network one lost pong then no
        longer looks like a host that has gone. */
    void timerCallback() override;

    static constexpr juce::uint32 quickPingsAfterMs = 1000;
    static constexpr int quickPingMs = 250;

    //==============================================================================
    // Sending (message thread). sendRaw is the only way a message leaves the program: it
    // stamps "IP", wraps the bytes in a "/quentaro" blob and sends one datagram to the host;
    // failures are silent.
    void sendRaw (const void* data, size_t size);
    void sendRecord (const juce::ValueTree& record);

    void sendHello();
    void sendConnectRequest();
    void sendPlay();
    void sendPause();
    void sendStop();
    void sendPlayNext();
    void sendPlayPrev();
    void sendPosition (double position);
    void sendNextCue (int index);
    void sendPing();

    /** Sends a PIN (RCType 15) and, pinRequestDelayMs later, a connection request. A PIN the
        host accepted (it announced its show after it) is sent again once by itself when the
        host asks again in this connection (a host that pairs by address asks after an address
        change); only when it rejects that is the operator asked (pinRequired, pinRejected). */
    void submitPin (const juce::String& pin);

    static constexpr int pinRequestDelayMs = 150;

    //==============================================================================
    /** Message thread: parses one record that came from the given address and dispatches it
        by "RCType". Only a record from the address in use, or a pong echoing a ping that went
        there, says the host is there (HostAddresses). */
    void handleIncoming (const juce::MemoryBlock& bytes, const juce::String& source);

    /** Binds the receiving socket to port 9211 on all local IPv4 addresses, starting the
        receiver thread only when the binding succeeds. Returns whether it did;
        receiverConnected is set either way. */
    bool connectReceiver();

    /** Opens a fresh sending socket aimed at the host's port 9212 (ClientLink::openSender). */
    bool openSender (const juce::String& hostText)
    {
        addresses.start (hostText, millisecondClock());
        return link.openSender (hostText, hostPort);
    }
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
    // A network that changes under a running connection (message thread)
    /** Whether the host has been silent past its liveness deadline (or never spoke). */
    bool isHostSilent() const;

    /** Whether the host answers at the address in use and no move waits for an answer: nothing
        for the status poll to follow. */
    bool isHostSettled() const { return ! isHostSilent() && ! addresses.isOnTrial(); }

    /** While the host is silent: the one address whose records were dropped in the last few
        seconds (a host answering from an address that has not proved to be its own), so the
        operator can be told. Empty otherwise, and when they came from several addresses. */
    juce::String ignoredRecordsSource() const;

    /** The host was found at another address (discovery lists it there now): datagrams go
        there and are taken from there and from its other addresses, and the host is asked to
        connect again at once. */
    void moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses);

    /** Follows the host among the addresses discovery lists for it (HostAddresses): while the
        address in use does not answer, moves to another, and back when that one does not answer
        either. Nothing moves while moving is held off (the PIN card is up). Returns what
        happened: the address moved to, and an address a move was confirmed at. */
    HostAddresses::Step followHost (const juce::StringArray& listedAddresses, bool holdOff);

    /** Which of the host's addresses answer (message thread). */
    const HostAddresses& getAddresses() const noexcept { return addresses; }

    /** This machine's IPv4 addresses (replaceable for tests): the local address announced in
        "IP" is chosen from them again before each connection request while the host is silent,
        at most once a second, since a Wi-Fi reconnect may have brought a new one. */
    std::function<juce::StringArray()> localInterfaces;

    /** The address the kernel's route to the host gives (LocalAddress::routeTo; replaceable for
        tests): it decides the local address when there is one. */
    std::function<juce::String (const juce::String& hostAddress)> routeToHost;

    /** The tick sleeps until something is due: the next ping, the host's liveness deadline, the
        next connection request, the listener's next need (the silence sign's next second, a
        confirmation's time-out); every 100 ms only while searching or while the host is
        silent. Message thread. */
    void startTicking();

    /** No more ticks but those a test gives by calling timerCallback itself. */
    void stopTicking();

    /** The next tick comes within this time at the latest (something started that times out). */
    void wakeWithin (juce::uint32 ms);

    /** The connection's state: 0 searching, 1 waiting for a show, 2 a show loaded. */
    int connectionState() const noexcept { return (int) connection.state; }

    /** Now, in whole seconds of a steady clock (replaceable so tests need not wait for real
        seconds). Never the wall clock: one stepped back by a time server (as likely as not just
        as a network comes back) would hold up reconnection for the size of the step, and one
        stepped forward would say "Connection failed" of a host that answers. */
    std::function<juce::int32()> clock = [] { return steadySeconds(); };

    /** Whole seconds since some fixed moment (the system's start), never going back. */
    static juce::int32 steadySeconds();

    /** A steady millisecond clock for what the screen shows of the host's answers (its silence,
        a next cue it did not take); a test moves it. */
    std::function<juce::uint32()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };

    /** How far the seconds clock is into its current second, in milliseconds. */
    std::function<juce::uint32()> msIntoSecond = [] { return steadyMsIntoSecond(); };
    static juce::uint32 steadyMsIntoSecond();
    juce::uint32 lastRecordMs = 0; // when the last record of any kind arrived (message thread)

    //==============================================================================
    ConnectionMachine connection;
    bool positionDragging = false;
    std::atomic<bool> stopped { false };
    bool receiverConnected = false;
    juce::uint32 lastPingTime = 0;
    juce::String localAddress;

private:
    struct PostedRecord;

    static void releaseOnMessageThread (std::shared_ptr<RCClient> client);

    /** Whether the listener still holds this client as its connection (message thread). */
    bool isCurrent() const;

    void send (RCType type, std::initializer_list<MessageRecord::Property> properties = {});
    void moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses, bool startsOver);
    void handleShowInfo (const juce::ValueTree& record);
    void ping();
    void reportPingLoss (juce::uint32 nowMs);
    ClientLink::Judgement judgeForeign (const juce::OSCMessage& message);
    void updateIgnoredRecords (juce::uint32 nowMs);
    void chooseLocalAddressAgain (juce::uint32 nowMs);
    void scheduleNextTick (std::optional<juce::uint32> listenerDueMs);
    void watchForAnswer (juce::uint32 nowMs);
    void armTick (juce::uint32 ms);

    ClientListener& listener;
    std::atomic<int> pendingRecords { 0 };
    HostProof proof;
    HostAddresses addresses;
    PingLoss pingLoss;
    int reportedLossPercent = -1;

    /** Pings while the host is quiet (message thread). */
    struct QuickPings : public juce::Timer
    {
        explicit QuickPings (RCClient& c) : client (c) {}
        void timerCallback() override;
        RCClient& client;
    };

    QuickPings quickPings { *this };

    // Whether the address in use is silent: only then may another address prove to be the
    // host's (written on the message thread, read on the receiver thread).
    std::atomic<bool> inUseSilent { true };

    PinExchange pins;

public:
    /** The PIN the host took, kept so that a connection resumed after a crash needs nobody
        at the keyboard; and such a PIN given to a new connection. Message thread. */
    juce::String acceptedPin() const { return pins.acceptedPin(); }
    void pinTakenBefore (const juce::String& pin) { pins.takenBefore (pin); }

private:
    bool ticking = false;       // the tick schedules itself (not while a test gives the ticks)
    juce::uint32 tickDueMs = 0; // when the armed tick comes
    juce::uint32 lastRegularPingMs = 0;
    bool pingedBefore = false;

    juce::String ignoredSource;
    juce::uint32 ignoredSeenMs = 0, localAddressChosenMs = 0;
    bool localAddressChosen = false;

    static constexpr juce::uint32 ignoredShownMs = 3000;
    static constexpr juce::uint32 localAddressCheckMs = 1000;

    // Last, so that it goes first: its receiver thread stops before anything it reaches goes.
    ClientLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RCClient)
};
