#include "protocol/ClientLink.h"

#include "protocol/HostLookup.h"
#include "protocol/OscPacket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

//==============================================================================
/** The receiving socket and its thread. It does what the framework's OSCReceiver does, except
    that each datagram is checked before the framework's decoder reads it (OscPacket::readMessage)
    and only messages come out: the framework's receiver hands every datagram to its decoder
    unchecked, and one datagram can crash it there (see OscPacket). It also waits without a
    time-out, on its socket and on a pipe that disconnect() writes to, where the framework's
    socket wait would have it wake every so often to look for the request to stop. */
class ClientLink::Receiver : private juce::Thread
{
public:
    // At most 15 characters: the system keeps no longer thread name, and tools such as top
    // show this one.
    explicit Receiver (ClientLink& linkToUse) : juce::Thread ("Quentaro recv"), link (linkToUse) {}

    ~Receiver() override { disconnect(); }

    /** Message thread. */
    bool connect (int port)
    {
        disconnect();
        auto newSocket = std::make_unique<juce::DatagramSocket> (false);

        if (! newSocket->bindToPort (port) || pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;

        socket = std::move (newSocket);
        startThread();
        return true;
    }

    /** Message thread; waits for the receiver thread to end. */
    void disconnect()
    {
        if (socket == nullptr)
            return;

        signalThreadShouldExit();

        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);

        waitForThreadToExit (10000);
        socket = nullptr;
        ::close (wakePipe[0]);
        ::close (wakePipe[1]);
        wakePipe[0] = wakePipe[1] = -1;
    }

private:
    /** Receiver thread: until a datagram is ready (true) or the thread is to stop (false). */
    bool waitForDatagram()
    {
        pollfd fds[] = { { socket->getRawSocketHandle(), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

        for (;;)
        {
            if (threadShouldExit())
                return false;

            const auto result = ::poll (fds, 2, -1);

            if (result < 0 && errno == EINTR)
                continue;

            if (result < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0)
                return false;

            if ((fds[0].revents & POLLIN) != 0)
                return ! threadShouldExit();
        }
    }

    void run() override
    {
        juce::HeapBlock<char> buffer (OscPacket::receiveBufferSize);

        while (waitForDatagram())
        {
            juce::String senderAddress;
            int senderPort = 0;
            const auto bytesRead =
                socket->read (buffer.getData(), (int) OscPacket::receiveBufferSize, false, senderAddress, senderPort);

            if (bytesRead <= 0)
                continue;

            // Only the host the client talks to is heard: anyone else on the network could
            // otherwise blank the operator's screen or take it over with one datagram. Another
            // address is heard once it has proved to be the host's (a host may answer from
            // another of its addresses than the one the remote sends to).
            const auto fromHost = link.acceptsSource (senderAddress);

            if (! fromHost)
                link.strangerDatagrams.fetch_add (1);

            if (! fromHost && link.judgeForeign == nullptr)
                continue;

            const auto message = OscPacket::readMessage (buffer.getData(), (size_t) bytesRead);

            if (! message)
                continue;

            if (! fromHost)
            {
                const auto judgement = link.judgeForeign (*message);
                const auto nowMs = juce::Time::getMillisecondCounter();

                if (judgement.verdict == Foreign::unproven)
                {
                    link.noteIgnoredRecord (senderAddress);
                    link.hold (senderAddress, judgement.kind, *message, nowMs);
                }

                if (judgement.verdict != Foreign::provesHost)
                    continue;

                link.acceptProvenSource (senderAddress);

                // What the address said before it proved itself, then the proof itself.
                for (const auto& held : link.takeHeld (senderAddress, nowMs))
                    link.onMessage (held, senderAddress);
            }

            link.onMessage (*message, senderAddress);
        }
    }

    ClientLink& link;
    std::unique_ptr<juce::DatagramSocket> socket;
    int wakePipe[2] = { -1, -1 };
};

//==============================================================================
ClientLink::ClientLink (MessageCallback callback, ForeignJudge judge)
    : onMessage (std::move (callback)), judgeForeign (std::move (judge)), receiver (std::make_unique<Receiver> (*this))
{}

ClientLink::~ClientLink()
{
    receiver = nullptr;
    closeSender();
}

bool ClientLink::connectReceiver (int port)
{
    return receiver->connect (port);
}

void ClientLink::disconnectReceiver()
{
    receiver->disconnect();
}

//==============================================================================
bool ClientLink::openSender (const juce::String& hostText, int port)
{
    closeSender();

    if (auto numeric = HostLookup::numericIPv4 (hostText); numeric.isNotEmpty())
    {
        // The framework's socket would ask the resolver again on every send for a text it
        // cannot read as an address; a numeric one never leaves the process.
        hostResolved (numeric, port);
        return senderOpen;
    }

    lookUpHost (hostText, port, 0);
    return true;
}

void ClientLink::hostResolved (const juce::String& address, int port)
{
    senderOpen = sender.connect (address, port);
    setHostAddress (senderOpen ? address : juce::String());
}

void ClientLink::lookUpHost (const juce::String& hostText, int port, int failures)
{
    const auto generation = lookupGeneration;
    std::weak_ptr<ClientLink*> target = lookupTarget;

    // A thread of its own that nobody waits for: the resolver may take many seconds, and a
    // disconnect or the program's end must not wait for it. Its answer reaches the message
    // thread only while this link still exists and still wants it.
    std::thread (
        [target, hostText, port, failures, generation]
        {
            auto resolved = HostLookup::resolveIPv4 (hostText);

            juce::MessageManager::callAsync (
                [target, hostText, port, failures, generation, resolved]
                {
                    auto self = target.lock();

                    if (self == nullptr || (*self)->lookupGeneration != generation)
                        return;

                    if (resolved.isNotEmpty())
                    {
                        (*self)->hostResolved (resolved, port);
                        return;
                    }

                    juce::Timer::callAfterDelay (HostLookup::retryDelayMs (failures + 1),
                        [target, hostText, port, failures, generation]
                        {
                            auto again = target.lock();

                            if (again != nullptr && (*again)->lookupGeneration == generation)
                                (*again)->lookUpHost (hostText, port, failures + 1);
                        });
                });
        })
        .detach();
}

void ClientLink::closeSender()
{
    ++lookupGeneration;
    sender.disconnect();
    senderOpen = false;
    setHostAddress ({});
}

void ClientLink::send (const juce::OSCMessage& message)
{
    if (senderOpen)
        sender.send (message);
}

//==============================================================================
void ClientLink::setHostAddress (const juce::String& newAddress)
{
    hostAddress = newAddress;
    setOtherHostAddresses (otherHostAddresses);
}

void ClientLink::setOtherHostAddresses (const juce::StringArray& addresses)
{
    otherHostAddresses = addresses;
    updateAcceptedSources();
}

void ClientLink::updateAcceptedSources()
{
    const juce::ScopedLock lock (sourcesLock);
    acceptedSources.clear();

    if (hostAddress.isNotEmpty())
    {
        acceptedSources = otherHostAddresses;
        acceptedSources.addIfNotAlreadyThere (hostAddress);
        acceptedSources.mergeArray (provenSources);
    }
}

bool ClientLink::acceptsSource (const juce::String& senderAddress) const
{
    const juce::ScopedLock lock (sourcesLock);
    return acceptedSources.contains (senderAddress);
}

void ClientLink::acceptProvenSource (const juce::String& address)
{
    const juce::ScopedLock lock (sourcesLock);
    provenSources.addIfNotAlreadyThere (address);

    // (Nothing is accepted before the host's address is known.)
    if (! acceptedSources.isEmpty())
        acceptedSources.addIfNotAlreadyThere (address);
}

juce::StringArray ClientLink::getProvenSources() const
{
    const juce::ScopedLock lock (sourcesLock);
    return provenSources;
}

void ClientLink::hold (const juce::String& source, int kind, const juce::OSCMessage& message, juce::uint32 nowMs)
{
    // Differences of the unsigned clock stay right across its wrap.
    heldRecords.erase (std::remove_if (heldRecords.begin(), heldRecords.end(),
                           [&] (const HeldRecord& held) {
                               return nowMs - held.receivedMs >= heldForMs
                                   || (held.source == source && held.kind == kind);
                           }),
        heldRecords.end());

    juce::StringArray sources;
    size_t kindsOfSource = 0;

    for (const auto& held : heldRecords)
    {
        sources.addIfNotAlreadyThere (held.source);
        kindsOfSource += held.source == source ? 1 : 0;
    }

    // A flood from many addresses, or of many kinds, holds little: the oldest go first.
    if (kindsOfSource >= maxHeldKinds)
        return;

    if (! sources.contains (source) && (size_t) sources.size() >= maxHeldAddresses)
    {
        const auto oldest = heldRecords.front().source;
        heldRecords.erase (std::remove_if (heldRecords.begin(), heldRecords.end(),
                               [&] (const HeldRecord& held) { return held.source == oldest; }),
            heldRecords.end());
    }

    heldRecords.push_back ({ source, kind, message, nowMs });
}

std::vector<juce::OSCMessage> ClientLink::takeHeld (const juce::String& source, juce::uint32 nowMs)
{
    std::vector<juce::OSCMessage> messages;

    for (const auto& held : heldRecords)
        if (held.source == source && nowMs - held.receivedMs < heldForMs)
            messages.push_back (held.message);

    heldRecords.erase (std::remove_if (heldRecords.begin(), heldRecords.end(),
                           [&] (const HeldRecord& held) { return held.source == source; }),
        heldRecords.end());
    return messages;
}

void ClientLink::noteIgnoredRecord (const juce::String& address)
{
    const juce::ScopedLock lock (sourcesLock);

    if (ignored.count++ == 0)
        ignored.soleSource = address;
    else if (ignored.soleSource != address)
        ignored.soleSource.clear();
}

ClientLink::IgnoredRecords ClientLink::takeIgnoredRecords()
{
    const juce::ScopedLock lock (sourcesLock);
    return std::exchange (ignored, {});
}
