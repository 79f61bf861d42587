#include "protocol/RCClient.h"

#include "protocol/LocalAddress.h"
#include "protocol/MessageFormat.h"
#include "protocol/OscPacket.h"

const juce::String RCClient::address { "/quentaro" };

//==============================================================================
struct RCClient::PostedRecord
{
    PostedRecord (std::shared_ptr<RCClient> c, juce::MemoryBlock b) : client (std::move (c)), bytes (std::move (b)) {}

    PostedRecord (const PostedRecord&) = default;
    PostedRecord (PostedRecord&&) = default;
    PostedRecord& operator= (const PostedRecord&) = default;
    PostedRecord& operator= (PostedRecord&&) = default;

    ~PostedRecord()
    {
        // Only reached off the message thread when the post itself failed (the message loop
        // is gone): the release must still not run the tear-down on the receiver thread.
        if (client != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
            releaseOnMessageThread (std::move (client));
    }

    void operator()()
    {
        // Message thread. A record that was already queued when the owner let go of this
        // client (the host said goodbye, the operator disconnected or chose another host)
        // belongs to a connection that is over: handling it would bring back "Connected" or
        // the old host's show under the new connection.
        client->pendingRecords.fetch_sub (1);

        if (! client->stopped.load() && client->isCurrent())
            client->handleIncoming (bytes);
    }

    std::shared_ptr<RCClient> client;
    juce::MemoryBlock bytes;
};

void RCClient::releaseOnMessageThread (std::shared_ptr<RCClient> client)
{
    auto* holder = new std::shared_ptr<RCClient> (std::move (client));

    // When even this post fails the program is shutting down; the client is then left
    // alive rather than torn down from a thread that cannot stop itself.
    juce::MessageManager::callAsync ([holder] { delete holder; });
}

//==============================================================================
RCClient::RCClient (ClientListener& listenerToUse)
    : localInterfaces ([] { return LocalAddress::interfaces(); }), listener (listenerToUse),
      link ([this] (const juce::OSCMessage& message) { oscMessageReceived (message); },
          [this] (const juce::OSCMessage& message) { return judgeForeign (message); })
{}

RCClient::~RCClient()
{
    // Message thread (the receiver thread never holds the last reference, see PostedRecord).
    stop();
}

void RCClient::stop()
{
    // Setting stopped first makes a datagram arriving from now on be dropped on the receiver thread.
    if (! stopped.exchange (true))
    {
        stopTimer();
        link.closeSender();
        link.disconnectReceiver();
        receiverConnected = false;
        connection.reset();
        positionDragging = false;
    }
}

bool RCClient::connectReceiver()
{
    auto bound = link.connectReceiver (receivePort);
    receiverConnected = true;
    return bound;
}

bool RCClient::isCurrent() const
{
    return listener.isCurrentClient (*this);
}

//==============================================================================
void RCClient::sendRaw (const void* data, size_t size)
{
    if (! link.hasSender())
        return;

    auto bytes = MessageRecord::stampAddress (data, size, localAddress);

    juce::OSCMessage message { juce::OSCAddressPattern (address) };
    message.addBlob (std::move (bytes));
    link.send (message);
}

void RCClient::sendRecord (const juce::ValueTree& record)
{
    auto bytes = MessageRecord::toBytes (record);
    sendRaw (bytes.getData(), bytes.getSize());
}

void RCClient::send (RCType type, std::initializer_list<MessageRecord::Property> properties)
{
    sendRecord (MessageRecord::build (type, properties));
}

void RCClient::sendHello()
{
    auto ip = localAddress.isNotEmpty() ? localAddress : juce::IPAddress::getLocalAddress().toString();
    send (RCType::Hello, { { MessageRecord::ip, ip }, { "DeviceName", MessageFormat::localDeviceName() } });
}

void RCClient::sendConnectRequest()
{
    send (RCType::ConnectRequest, { { MessageRecord::ip, localAddress } });
}

void RCClient::sendPlay()
{
    send (RCType::Play);
}
void RCClient::sendPause()
{
    send (RCType::Pause);
}
void RCClient::sendStop()
{
    send (RCType::Stop);
}
void RCClient::sendPlayNext()
{
    send (RCType::PlayNext);
}
void RCClient::sendPlayPrev()
{
    send (RCType::PlayPrev);
}

void RCClient::sendPosition (double position)
{
    send (RCType::SetPosition, { { "SetPos", MessageFormat::position (position) } });
}

void RCClient::sendNextCue (int index)
{
    send (RCType::SetNextCue, { { "ID", juce::String (index) } });

    if (link.hasSender() && isCurrent())
        listener.nextCueSent (index);
}

void RCClient::sendPing()
{
    send (RCType::Ping, { { "t", juce::String (proof.nextPingStamp (lastPingTime)) } });
}

//==============================================================================
void RCClient::timerCallback()
{
    if (stopped.load())
        return;

    if (listener.isShowScreenShown())
    {
        const auto now = millisecondClock();
        listener.hostTick (now, now - lastRecordMs);
    }

    const auto nowMs = millisecondClock();
    updateIgnoredRecords (nowMs);

    const auto actions = connection.tick (clock(), listener.isShowScreenShown());

    if ((actions.connectRequest || actions.connectRequestAfterHello) && isHostSilent())
        chooseLocalAddressAgain (nowMs);

    if (actions.connectRequest)
        sendConnectRequest();

    if (actions.ping)
    {
        lastPingTime = juce::Time::getMillisecondCounter();
        sendPing();
    }

    if (actions.hello)
    {
        sendHello();

        if (actions.connectRequestAfterHello)
            sendConnectRequest();
    }

    if (actions.status.has_value() && isCurrent())
    {
        listener.connectionStatusChanged (*actions.status);
        listener.latencyChanged (-1);
    }
}

//==============================================================================
bool RCClient::isHostSilent() const
{
    return connection.livenessDeadline < clock();
}

void RCClient::chooseLocalAddressAgain (juce::uint32 nowMs)
{
    // Differences of the unsigned clock stay right across its wrap.
    if (localAddressChosen && nowMs - localAddressChosenMs < localAddressCheckMs)
        return;

    localAddressChosen = true;
    localAddressChosenMs = nowMs;

    if (const auto& host = link.getHostAddress(); host.isNotEmpty() && localInterfaces != nullptr)
        localAddress = LocalAddress::choose (host, localInterfaces());
}

void RCClient::updateIgnoredRecords (juce::uint32 nowMs)
{
    const auto ignored = link.takeIgnoredRecords();

    if (ignored.count > 0)
    {
        ignoredSource = ignored.soleSource;
        ignoredSeenMs = nowMs;
    }
    else if (nowMs - ignoredSeenMs >= ignoredShownMs)
    {
        ignoredSource.clear();
    }
}

juce::String RCClient::ignoredRecordsSource() const
{
    return isHostSilent() ? ignoredSource : juce::String();
}

void RCClient::moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses)
{
    if (stopped.load() || ! link.openSender (hostAddress, hostPort))
        return;

    link.setOtherHostAddresses (otherHostAddresses);
    localAddressChosen = false;
    chooseLocalAddressAgain (millisecondClock());
    sendHello();
    sendConnectRequest();
}

ClientLink::Foreign RCClient::judgeForeign (const juce::OSCMessage& message) const
{
    // Receiver thread. Read here rather than on the message thread: a flood of strangers'
    // datagrams costs this thread alone, and the proof cannot queue up behind it.
    if (stopped.load() || ! accepts (message))
        return ClientLink::Foreign::notARecord;

    const auto& blob = message[0].getBlob();
    const auto record = MessageRecord::fromBytes (blob.getData(), blob.getSize());

    if (! record.isValid())
        return ClientLink::Foreign::notARecord;

    return proof.proves (record) ? ClientLink::Foreign::provesHost : ClientLink::Foreign::unproven;
}

//==============================================================================
void RCClient::oscMessageReceived (const juce::OSCMessage& message)
{
    // Receiver thread: no parsing here, only a copy and a hand-over.
    if (stopped.load() || ! accepts (message))
        return;

    auto& blob = message[0].getBlob();
    auto self = weak_from_this().lock();

    if (self == nullptr)
        return;

    if (pendingRecords.fetch_add (1) >= maxPendingRecords)
    {
        pendingRecords.fetch_sub (1);
        return;
    }

    juce::MessageManager::callAsync (PostedRecord (std::move (self), blob));
}

bool RCClient::accepts (const juce::OSCMessage& message)
{
    static const juce::OSCAddress quentaro { address };

    return OscPacket::carriesRecordFor (message, quentaro);
}

void RCClient::handleIncoming (const juce::MemoryBlock& bytes)
{
    if (stopped.load())
        return;

    auto record = MessageRecord::fromBytes (bytes.getData(), bytes.getSize());

    if (! record.isValid())
        return;

    // A handler may end the connection (host disconnect); the client stays alive until it returns.
    auto self = weak_from_this().lock();
    const auto type = MessageRecord::integer (record, MessageRecord::rcType);

    // Any record at all says the host is there: the screen shows its state as current again.
    lastRecordMs = millisecondClock();

    if (! isCurrent())
        return;

    listener.hostHeard();

    switch (type)
    {
        case (int) RCType::PinRequired:
            connection.pinRequested (clock());
            listener.pinRequired();
            return;

        case (int) RCType::PinRejected:
            connection.pinRejected (clock());
            listener.pinRejected();
            return;

        case (int) RCType::HostDisconnect: listener.hostDisconnected(); return;

        default: break;
    }

    if (const auto status = connection.recordArrived (clock()))
        listener.connectionStatusChanged (*status);

    switch (type)
    {
        case (int) RCType::ShowInfo: handleShowInfo (record); break;
        case (int) RCType::CueState: listener.cueStateReceived (HostMessages::readCueState (record)); break;
        case (int) RCType::TransportState:
            listener.transportStateReceived (HostMessages::readTransportState (record));
            break;
        case (int) RCType::CueTable: listener.cueTableReceived (HostMessages::readCueTable (record)); break;
        case (int) RCType::MarkerLoopState:
            listener.markerLoopStateReceived (HostMessages::readMarkerLoopState (record));
            break;
        case (int) RCType::HotCueList: listener.hotCueListReceived (HostMessages::readHotCueList (record)); break;

        case (int) RCType::Pong:
            listener.latencyChanged (
                MessageFormat::latency (juce::Time::getMillisecondCounter(), HostMessages::readPongStamp (record)));
            break;

        default: break;
    }
}

void RCClient::handleShowInfo (const juce::ValueTree& record)
{
    const auto info = HostMessages::readShowInfo (record);
    connection.hostAnnounced();
    listener.hostAnnounced (info);

    if (info.noShow)
    {
        connection.showAnnounced (false);
        listener.showUnloaded();
        listener.connectionStatusChanged (ConnectionStatus::waitingForShow);
        return;
    }

    // A host repeats its announcement: only a show that is not the one on the screen is read.
    if (info.showId == listener.getLoadedShowId())
        return;

    connection.showAnnounced (true);
    listener.connectionStatusChanged (ConnectionStatus::connected);
    listener.showLoaded (info, HostMessages::readSongs (record));
}
