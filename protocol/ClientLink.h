#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    A client's datagrams in and out: the receiving socket with its thread, the sending socket
    aimed at the host, the lookup of a host given by name, and the filter that lets only the
    host's own datagrams in.

    Threads: the receiver thread reads each datagram, drops those from anyone but the host,
    checks the rest (OscPacket) and hands each message to the callback given at construction.
    It sleeps until a datagram arrives or the link wakes it to stop: nothing runs while nothing
    arrives. Everything else runs on the message thread.
*/
class ClientLink
{
public:
    /** Receiver thread: one message from the host, checked and decoded, with the address it
        came from. */
    using MessageCallback = std::function<void (const juce::OSCMessage&, const juce::String& source)>;

    /** What a message from an address that is not (yet) the host's is. */
    enum class Foreign
    {
        notARecord, // not a message the client reads
        unproven,   // a record, which the client does not hear from there
        provesHost  // an answer only the host could give: from now on the address is the host's
    };

    /** What the judge says of a message from an address that is not the host's, and which kind
        of record it is (the "RCType"), so that the latest of each kind can be held. */
    struct Judgement
    {
        Foreign verdict = Foreign::notARecord;
        int kind = 0;
    };

    /** Receiver thread: judges a checked, decoded message from an address that is not the host's. */
    using ForeignJudge = std::function<Judgement (const juce::OSCMessage&)>;

    /** Records from an address that has not proved to be the host's are held (the latest of each
        kind, from a few addresses at most) for this long: when the address proves to be the
        host's in that time, they are delivered, so that a host that says each thing once and
        answers from another of its addresses is not lost. */
    static constexpr juce::uint32 heldForMs = 3000;
    static constexpr size_t maxHeldAddresses = 4, maxHeldKinds = 24;

    /** Without a judge, datagrams from anywhere but the host are dropped unread. */
    explicit ClientLink (MessageCallback onMessage, ForeignJudge judgeForeign = {});
    ~ClientLink();

    //==============================================================================
    /** Binds the receiving socket to the port on all local IPv4 addresses and starts the
        receiver thread; returns false (and starts nothing) when the port cannot be bound. */
    bool connectReceiver (int port);

    /** Stops the receiver thread (waking it at once) and closes the receiving socket. */
    void disconnectReceiver();

    //==============================================================================
    /** Opens a fresh sending socket aimed at the host's port. Dotted IPv4 text is used as it
        is; any other text is looked up on a thread of its own (again after a failure, waiting
        longer each time), and until it resolves nothing is sent: a lookup never holds up the
        message thread. Returns false (and keeps no socket) when a socket cannot be opened. */
    bool openSender (const juce::String& hostText, int port);
    void closeSender();
    bool hasSender() const noexcept { return senderOpen; }

    /** Sends one message to the host; nothing without a sender. Failures are silent. */
    void send (const juce::OSCMessage& message);

    /** The IPv4 address datagrams go to: the text given, or what it resolved to; empty while
        a lookup is pending. */
    const juce::String& getHostAddress() const noexcept { return hostAddress; }

    //==============================================================================
    /** Other addresses the same host was found under by discovery: datagrams from them belong
        to the connection too. */
    void setOtherHostAddresses (const juce::StringArray& addresses);

    /** Whether a datagram from this IPv4 address comes from the host (from any port: a host may
        answer from another one). Nothing is taken before the host's address is known. Any thread. */
    bool acceptsSource (const juce::String& senderAddress) const;

    /** Datagrams dropped on arrival because they came from anywhere but the host. */
    std::atomic<int> strangerDatagrams { 0 };

    /** Addresses that proved to be the host's (Foreign::provesHost): heard for as long as the link lives. */
    juce::StringArray getProvenSources() const;

    /** The records dropped since the last call because they came from elsewhere than the host:
        how many, and the address they came from when it was always the same one. Message thread. */
    struct IgnoredRecords
    {
        int count = 0;
        juce::String soleSource; // empty when they came from more than one address
    };

    IgnoredRecords takeIgnoredRecords();

private:
    class Receiver;

    void lookUpHost (const juce::String& hostText, int port, int failures);
    void hostResolved (const juce::String& address, int port);
    void setHostAddress (const juce::String& newAddress);

    /** Receiver thread: the records held for an address. */
    struct HeldRecord
    {
        juce::String source;
        int kind = 0;
        juce::OSCMessage message { juce::OSCAddressPattern ("/") };
        juce::uint32 receivedMs = 0;
    };

    void hold (const juce::String& source, int kind, const juce::OSCMessage& message, juce::uint32 nowMs);
    std::vector<juce::OSCMessage> takeHeld (const juce::String& source, juce::uint32 nowMs);

    void updateAcceptedSources();
    void acceptProvenSource (const juce::String& address);
    void noteIgnoredRecord (const juce::String& address);

    MessageCallback onMessage;
    ForeignJudge judgeForeign;
    juce::OSCSender sender;
    bool senderOpen = false;
    juce::String hostAddress;
    int lookupGeneration = 0; // lookups of an earlier openSender report to nobody

    // Lookups answer through this: gone with the link, so a late answer reaches nobody.
    std::shared_ptr<ClientLink*> lookupTarget = std::make_shared<ClientLink*> (this);

    // Where datagrams are taken from: written on the message thread, read on the receiver thread.
    juce::StringArray otherHostAddresses;
    mutable juce::CriticalSection sourcesLock;
    juce::StringArray acceptedSources, provenSources;
    IgnoredRecords ignored;
    std::vector<HeldRecord> heldRecords; // receiver thread only, in the order they came

    // Last, so that it goes first: its thread stops before anything it reaches goes.
    std::unique_ptr<Receiver> receiver;

    JUCE_DECLARE_NON_COPYABLE (ClientLink)
};
