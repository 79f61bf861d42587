#pragma once

#include "protocol/ClientListener.h"
#include "protocol/ConnectionMachine.h"
#include "protocol/HostAddresses.h"
#include "protocol/HostProof.h"
#include "protocol/MessageRecord.h"
#include "protocol/PinExchange.h"
#include "protocol/PingLoss.h"

#include <atomic>
#include <functional>
#include <optional>

/**
    Everything the remote decides about one connection, and nothing it does: when to ask the
    host to connect, to ping it and how often, whether it is alive, which of its addresses to
    talk to, the PIN and whether the operator is being asked for it, what each of the host's
    records means. It has no socket, thread, timer or clock of its own: its shell (RCClient on
    the program's sockets, or the stage simulator of the tests) hands it each record with the
    address it came from, the operator's actions and the time, and carries out what it asks
    through its Outlet: datagrams to the host, the address to aim at, when to be woken next.
    Its findings go to the ClientListener.

    Message thread (or the simulator's one thread), except provesHost, which the receiver
    thread calls.

    Implemented in three files, one idea each: ClientCore.cpp (its life, what it sends, the
    addresses it talks to), ClientCoreTicks.cpp (its tick and its pings) and
    ClientCoreReceive.cpp (what each record does).
*/
class ClientCore
{
public:
    /** What the core asks of its shell. */
    struct Outlet
    {
        virtual ~Outlet() = default;

        /** Sends a record to the address aimed at, stamped with the core's local address;
            nothing while there is no address. Failures are silent. */
        virtual void send (const juce::ValueTree& record) = 0;

        /** Aims the datagrams at another address (a fresh socket); false when that failed. */
        virtual bool aimAt (const juce::String& hostText) = 0;

        /** The IPv4 address datagrams go to; empty while none (a name not resolved yet). */
        virtual juce::String destination() const = 0;

        /** The next tick must come within this time at the latest. */
        virtual void wakeWithin (juce::uint32 ms) = 0;

        /** Whether the listener still holds this connection as its own. */
        virtual bool isCurrent() const = 0;
    };

    ClientCore (ClientListener& listener, Outlet& outlet);

    //==============================================================================
    // The operator
    /** A connection starts at this address (already aimed at by the shell); hello and a
        connection request are the shell's to send then. */
    void start (const juce::String& hostText);

    /** Sends a PIN (RCType 15) and, pinRequestDelayMs later, a connection request. A PIN the
        host accepted (it announced its show after it) is sent again by itself whenever the
        host asks again in this connection, until it rejects it (a host that pairs by address
        asks after an address change); only then is the operator asked. */
    void submitPin (const juce::String& pin);

    /** The connection ends (the operator's Disconnect, or the host's goodbye): nothing more
        is sent, no tick is asked for. */
    void end();

    void sendPing();
    void sendHello();
    void sendConnectRequest();
    void send (RCType type, std::initializer_list<MessageRecord::Property> properties = {});
    void sendRecord (const juce::ValueTree& record) { outlet.send (record); }
    void sendNextCue (int index);

    /** Asks the host for its state (hello, which has a host send its whole state again, and a
        connection request, which a paired host answers with its show); at most once a second,
        and not while a silent host is asked once a second anyway, or a PIN is awaited. While
        the link loses pings the core asks by itself every stateAskMs: a host that says each
        thing once would otherwise leave the screen behind for good after one lost record. */
    void askForHostState();

    static constexpr juce::uint32 stateAskMs = 2000;

    //==============================================================================
    // Time
    /** A tick: what is due now. Returns how long until the next tick has something to do;
        none while only the operator or the host can move things on. */
    std::optional<juce::uint32> tick();

    /** Records dropped since the last tick because they came from elsewhere than the host. */
    void recordsIgnored (int count, const juce::String& soleSource);

    /** Now, in whole seconds of a steady clock; never the wall clock (see RCClient). */
    std::function<juce::int32()> clock;

    /** A steady millisecond clock (its wrap is allowed for everywhere). */
    std::function<juce::uint32()> millisecondClock;

    /** How far the seconds clock is into its current second, in milliseconds. */
    std::function<juce::uint32()> msIntoSecond;

    /** This machine's IPv4 addresses and the address of the kernel's route to a host: the local
        address announced in "IP" is chosen from them again before each connection request
        while the host is silent, at most once a second (a Wi-Fi reconnect may bring a new one). */
    std::function<juce::StringArray()> localInterfaces;
    std::function<juce::String (const juce::String& hostAddress)> routeToHost;

    //==============================================================================
    // What arrives
    /** One record that came from the given address (one the shell takes: the host's, or one
        that proved to be). */
    void receive (const juce::ValueTree& record, const juce::String& source);

    /** Receiver thread: whether a record from an address that is not (yet) the host's proves
        to be the host's: a pong echoing a ping's stamp, only while the address in use is silent,
        each stamp once. */
    bool provesHost (const juce::ValueTree& record) { return inUseSilent.load() && proof.proves (record); }

    //==============================================================================
    // A network that changes under a running connection
    /** Whether the host has been silent past its liveness deadline (or never spoke). */
    bool isHostSilent() const;

    /** Whether the host answers at the address in use, no move waits for an answer and no PIN
        exchange is under way (whose silence says no status): nothing for a status poll to
        follow. */
    bool isHostSettled() const { return ! isHostSilent() && ! addresses.isOnTrial() && ! connection.pinPending; }

    /** Whether the operator is being asked for a PIN: the host asked, and no PIN it took is
        known, or it refused one. Ends with the host's announcement, its goodbye, and with the
        connection (the card's Cancel ends it). */
    bool isAskingForPin() const noexcept { return askingForPin; }

    /** While the host is silent: the one address whose records were dropped in the last few
        seconds, so the operator can be told. Empty otherwise. */
    juce::String ignoredRecordsSource() const;

    /** The host was found at another address: datagrams go there, and the host is asked to
        connect again at once. startsOver: a move the operator made (the addresses' history
        starts over), not one followHost chose. */
    bool moveTo (const juce::String& hostAddress, bool startsOver);

    /** Follows the host among the addresses discovery lists for it (HostAddresses). Nothing
        moves while the operator is asked for a PIN, or while holdOff. */
    HostAddresses::Step followHost (const juce::StringArray& listedAddresses, bool holdOff);

    const HostAddresses& getAddresses() const noexcept { return addresses; }

    /** The PIN the host took (in this connection or before), and one taken before. */
    juce::String acceptedPin() const { return pins.acceptedPin(); }
    void pinTakenBefore (const juce::String& pin) { pins.takenBefore (pin); }

    static constexpr juce::uint32 quickPingsAfterMs = 1000;
    static constexpr juce::uint32 quickPingMs = 250;
    static constexpr juce::uint32 pinRequestDelayMs = 150;
    static constexpr juce::uint32 ignoredShownMs = 3000;
    static constexpr juce::uint32 localAddressCheckMs = 1000;

    /** "Connected" stands only while the address in use said something this recently: a host
        that falls silent is said to be looked for again at once, not when its liveness (whole
        seconds) runs out. */
    static constexpr juce::uint32 connectedSilentMs = 2500;

    ConnectionMachine connection;
    juce::String localAddress;
    juce::uint32 lastRecordMs = 0; // when the last record from the address in use arrived
    juce::uint32 lastPingTime = 0; // the clock when the last ping went

private:
    void handlePinRequest();
    void handleShowInfo (const juce::ValueTree& record, bool reachesHost);
    void ping();
    void watchForAnswer (juce::uint32 nowMs);
    void quickPingIfDue (juce::uint32 nowMs);
    void reportPingLoss (juce::uint32 nowMs);
    void chooseLocalAddressAgain (juce::uint32 nowMs);
    void askOperatorForPin();
    void reportStatus (ConnectionStatus status);
    std::optional<juce::uint32> nextTickInMs (std::optional<juce::uint32> listenerDueMs) const;
    bool isAskingWhileLossy (juce::uint32 nowMs) const;

    ClientListener& listener;
    Outlet& outlet;

    HostProof proof;
    HostAddresses addresses;
    PingLoss pingLoss;
    PinExchange pins;
    int reportedLossPercent = -1;
    bool ended = false, askingForPin = false;
    bool connectedShown = false; // the listener was last told "connected"

    // Whether the address in use is silent: only then may another address prove to be the
    // host's (written on the message thread, read on the receiver thread).
    std::atomic<bool> inUseSilent { true };

    std::optional<juce::uint32> quickPingDueMs, pinRequestDueMs, stateAskedMs;
    juce::uint32 lastRegularPingMs = 0;
    bool pingedBefore = false;

    juce::String ignoredSource;
    juce::uint32 ignoredSeenMs = 0, localAddressChosenMs = 0;
    bool localAddressChosen = false;

    JUCE_DECLARE_NON_COPYABLE (ClientCore)
};
