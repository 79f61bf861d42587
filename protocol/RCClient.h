#pragma once

#include "MessageRecord.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

class MainComponent;
class WebBridge;

/**
    The protocol client: the remote's half of one connection to one host, always held through
    a std::shared_ptr (the receive path needs the weak self-reference).

    Threads: the client's receiver thread (Receiver) reads each datagram, has OscPacket check
    it and the framework's decoder read it, and calls oscMessageReceived, which only copies the
    blob and posts it to the message thread together with a strong reference to the client.
    Everything else (timer, sends, handlers, construction and tear-down) runs on the message
    thread, and the last strong reference is always released there.
*/
class RCClient : public juce::Timer,
                 public std::enable_shared_from_this<RCClient>
{
public:
    static constexpr int receivePort = 9211;
    static constexpr int hostPort = 9212;
    static constexpr int tickInterval = 100;
    static const juce::String address; // "/quentaro"

    /** Records no real datagram can carry this many rows (a datagram holds at most 65,507
        bytes); a larger "Size" is read as this many. */
    static constexpr int maxRows = 65536;

    /** Records waiting for the message thread beyond this many are dropped on arrival: a flood
        of datagrams can neither grow memory without bound nor block the receiver thread, and
        the host's steady traffic (a handful of records a second) never comes near it. */
    static constexpr int maxPendingRecords = 256;

    explicit RCClient (MainComponent& owner);
    ~RCClient() override;

    /** Ends everything the client does: its timer, its sockets and its receiver thread. Called
        when the connection lets it go (records still queued for it may keep it alive a while,
        doing nothing) and by the destructor. Message thread. */
    void stop();

    /** Receiver thread: copies the blob of an accepted message and posts it to the message thread. */
    void oscMessageReceived (const juce::OSCMessage& message);

    /** Whether a message is one the client takes: addressed to "/quentaro" (matched as the
        framework matches a listener's address, OscPacket::addressMatches) and carrying exactly
        one argument, a non-empty blob. Plain logic, any thread; oscMessageReceived and the
        fuzzing harness both use it. */
    static bool accepts (const juce::OSCMessage& message);

    /** Every 100 ms: connection requests, pings and the liveness check. */
    void timerCallback() override;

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

    //==============================================================================
    /** Message thread: parses one record and dispatches it by "RCType". */
    void handleIncoming (const juce::MemoryBlock& bytes);

    /** Binds the receiving socket to port 9211 on all local IPv4 addresses, starting the
        receiver thread only when the binding succeeds. Returns whether it did;
        receiverConnected is set either way. */
    bool connectReceiver();

    /** Opens a fresh sending socket with broadcast permission aimed at the host's port 9212,
        bound to a port the system chooses. Dotted IPv4 text is used as it is; any other text
        is looked up on a thread of its own (again after a failure, waiting longer each time),
        and until it resolves nothing is sent: a lookup never holds up the message thread.
        Returns false (and keeps no socket) when a socket cannot be opened. */
    bool openSender (const juce::String& hostText);
    void closeSender();
    bool hasSender() const noexcept { return senderOpen; }

    /** The IPv4 address datagrams go to: the text given, or what it resolved to; empty while
        a lookup is pending. */
    const juce::String& getHostAddress() const noexcept { return hostAddress; }

    /** Other addresses the same host was found under by discovery: datagrams from them belong
        to the connection too. Message thread. */
    void setOtherHostAddresses (const juce::StringArray& addresses);

    /** Whether a datagram from this IPv4 address comes from the host the client talks to (from
        any port: a host may answer from another one). Nothing is taken before the host's
        address is known. Any thread. */
    bool acceptsSource (const juce::String& senderAddress) const;

    /** Datagrams dropped on arrival because they came from anywhere but the host. */
    std::atomic<int> strangerDatagrams { 0 };

    /** Now, in whole seconds since 1970 (replaceable so tests need not wait for real seconds). */
    std::function<juce::int32()> clock = [] { return (juce::int32) std::time (nullptr); };

    /** A steady millisecond clock for what the screen shows of the host's answers (its silence,
        a next cue it did not take); a test moves it. */
    std::function<juce::uint32()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
    juce::uint32 lastRecordMs = 0; // when the last record of any kind arrived (message thread)

    //==============================================================================
    WebBridge* webBrowser = nullptr;
    bool positionDragging = false;
    juce::OSCSender sender;
    int connectionState = 0;
    juce::int32 livenessDeadline = 0;
    std::atomic<bool> stopped { false };
    bool receiverConnected = false;
    int pingTicks = 0;
    int registerTicks = 0;
    juce::uint32 lastPingTime = 0;
    juce::String localAddress;
    bool pinPending = false;

private:
    struct PostedRecord;
    class Receiver;

    static void releaseOnMessageThread (std::shared_ptr<RCClient> client);

    /** Whether the main component still holds this client as its connection (message thread). */
    bool isOwnersClient() const;

    void send (RCType type, std::initializer_list<MessageRecord::Property> properties = {});
    void refreshLiveness();
    void lookUpHost (const juce::String& hostText, int failures);

    void setHostAddress (const juce::String& newAddress);

    juce::String hostAddress;
    int lookupGeneration = 0; // lookups of an earlier openSender report to nobody

    // Where datagrams are taken from: written on the message thread, read on the receiver thread.
    juce::StringArray otherHostAddresses;
    mutable juce::CriticalSection sourcesLock;
    juce::StringArray acceptedSources;

    void handlePinRequired();
    void handlePinRejected();
    void handleHostDisconnect();

    void handleShowInfo (const juce::ValueTree& record);
    void handleCueState (const juce::ValueTree& record);
    void handleTransportState (const juce::ValueTree& record);
    void handleCueTable (const juce::ValueTree& record);
    void handleMarkerLoopState (const juce::ValueTree& record);
    void handleHotCueList (const juce::ValueTree& record);
    void handlePong (const juce::ValueTree& record);

    MainComponent& owner;
    std::atomic<int> pendingRecords { 0 };
    bool senderOpen = false;

    // Last, so that it goes first: its thread stops before anything it reaches goes.
    std::unique_ptr<Receiver> receiver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RCClient)
};
