#include "protocol/RCClient.h"

#include "protocol/LocalAddress.h"
#include "protocol/MessageFormat.h"
#include "protocol/OscPacket.h"

const juce::String RCClient::address { "/quentaro" };

//==============================================================================
struct RCClient::PostedRecord
{
    PostedRecord (std::shared_ptr<RCClient> c, juce::MemoryBlock b, juce::String from)
        : client (std::move (c)), bytes (std::move (b)), source (std::move (from))
    {}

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
            client->handleIncoming (bytes, source);
    }

    std::shared_ptr<RCClient> client;
    juce::MemoryBlock bytes;
    juce::String source;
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
    : localInterfaces ([] { return LocalAddress::interfaces(); }),
      routeToHost ([] (const juce::String& host) { return LocalAddress::routeTo (host); }), listener (listenerToUse),
      link ([this] (const juce::OSCMessage& message, const juce::String& source)
          { oscMessageReceived (message, source); },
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
        stopTicking();
        quickPings.stopTimer();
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
    if (! link.hasSender())
        return;

    const auto stamp = proof.nextPingStamp (lastPingTime, link.getHostAddress());
    pingLoss.sent (stamp, millisecondClock());
    send (RCType::Ping, { { "t", juce::String (stamp) } });
}

void RCClient::submitPin (const juce::String& pin)
{
    pins.submitted (pin);
    connection.pinSent (millisecondClock());
    wakeWithin (ConnectionMachine::pinAnswerMs);
    sendRecord (MessageRecord::build (RCType::SubmitPin, { { MessageRecord::ip, localAddress }, { "Pin", pin } }));

    juce::Timer::callAfterDelay (pinRequestDelayMs,
        [weakSelf = weak_from_this()]
        {
            if (auto self = weakSelf.lock(); self != nullptr && ! self->stopped.load() && self->isCurrent())
                self->sendConnectRequest();
        });
}

//==============================================================================
void RCClient::startTicking()
{
    ticking = true;
    armTick (ConnectionMachine::busyTickMs);
}

void RCClient::stopTicking()
{
    ticking = false;
    stopTimer();
}

void RCClient::armTick (juce::uint32 ms)
{
    tickDueMs = millisecondClock() + ms;
    startTimer ((int) juce::jmax (1u, ms));
}

void RCClient::wakeWithin (juce::uint32 ms)
{
    if (! ticking || stopped.load())
        return;

    // No later than the tick armed: re-arming would wake the timer thread for nothing.
    if (isTimerRunning() && ConnectionMachine::isDue (tickDueMs, millisecondClock() + ms))
        return;

    armTick (ms);
}

void RCClient::scheduleNextTick (std::optional<juce::uint32> listenerDueMs)
{
    if (! ticking || stopped.load())
        return;

    const auto nowMs = millisecondClock();
    auto next = connection.nextTickInMs (clock(), nowMs, msIntoSecond());

    const auto atLatest = [&next] (juce::uint32 in) { next = next.has_value() ? juce::jmin (*next, in) : in; };

    if (listenerDueMs.has_value())
        atLatest (*listenerDueMs);

    if (next.has_value())
        armTick (*next);
    else
        stopTimer(); // only the operator moves things on now (wakeWithin)
}

juce::uint32 RCClient::steadyMsIntoSecond()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return (juce::uint32) (std::chrono::duration_cast<std::chrono::milliseconds> (since).count() % 1000);
}

void RCClient::timerCallback()
{
    if (stopped.load())
        return;

    std::optional<juce::uint32> listenerDue;

    if (listener.isShowScreenShown())
    {
        const auto now = millisecondClock();
        listenerDue = listener.hostTick (now, now - lastRecordMs);
    }

    const auto nowMs = millisecondClock();
    updateIgnoredRecords (nowMs);
    inUseSilent = isHostSilent();

    const auto actions = connection.tick (clock(), nowMs, listener.isShowScreenShown());

    if ((actions.connectRequest || actions.connectRequestAfterHello) && isHostSilent())
        chooseLocalAddressAgain (nowMs);

    if (actions.connectRequest)
        sendConnectRequest();

    if (actions.ping)
    {
        // On a link that has lost no ping of late, a ping's answer is watched for only after the
        // last one went unanswered: the watch ends with each answer, and each costs the timer
        // thread a wake-up for nothing (a stopped show screen's largest share).
        const auto heardSinceLastPing = pingedBefore && (juce::int32) (lastRecordMs - lastRegularPingMs) >= 0;
        ping();

        if (reportedLossPercent != 0 || ! heardSinceLastPing)
            watchForAnswer (nowMs);

        lastRegularPingMs = nowMs;
        pingedBefore = true;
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

    reportPingLoss (nowMs);
    scheduleNextTick (listenerDue);
}

void RCClient::watchForAnswer (juce::uint32 nowMs)
{
    // Any record from the host stops the watch (handleIncoming), so a ping answered in time
    // costs no tick of its own: the watch ends before it comes due.
    if (connection.pinPending || quickPings.isTimerRunning())
        return;

    const auto quietFor = nowMs - lastRecordMs;
    const auto quietEnoughIn = quickPingsAfterMs - juce::jmin (quickPingsAfterMs, quietFor);
    quickPings.startTimer ((int) juce::jmax ((juce::uint32) quickPingMs, quietEnoughIn));
}

void RCClient::QuickPings::timerCallback()
{
    const auto quiet = client.millisecondClock() - client.lastRecordMs >= quickPingsAfterMs;

    if (client.stopped.load() || client.connection.pinPending || ! quiet)
    {
        stopTimer();
        return;
    }

    client.ping();

    if (getTimerInterval() != quickPingMs)
        startTimer (quickPingMs);
}

void RCClient::ping()
{
    lastPingTime = juce::Time::getMillisecondCounter();
    sendPing();
}

void RCClient::reportPingLoss (juce::uint32 nowMs)
{
    const auto percent = pingLoss.lostPercent (nowMs);

    if (std::exchange (reportedLossPercent, percent) != percent && isCurrent())
        listener.pingLossChanged (percent);
}

//==============================================================================
juce::int32 RCClient::steadySeconds()
{
    // Offset well past the liveness times, so that "never heard" (a deadline of 0) is long over
    // from the first tick, however recently the system started.
    constexpr juce::int32 neverHeardLongAgo = 1 << 20;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return (juce::int32) std::chrono::duration_cast<std::chrono::seconds> (since).count() + neverHeardLongAgo;
}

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
        localAddress = LocalAddress::choose (host, localInterfaces(),
            routeToHost != nullptr ? routeToHost (host) : juce::String());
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

HostAddresses::Step RCClient::followHost (const juce::StringArray& listedAddresses, bool holdOff)
{
    if (stopped.load())
        return {};

    auto step = addresses.step (millisecondClock(), listedAddresses, holdOff);

    if (step.moveTo.isNotEmpty())
        moveTo (step.moveTo, listedAddresses, false);

    return step;
}

void RCClient::moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses)
{
    moveTo (hostAddress, otherHostAddresses, true);
}

void RCClient::moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses, bool startsOver)
{
    if (stopped.load() || ! link.openSender (hostAddress, hostPort))
        return;

    if (startsOver)
        addresses.start (hostAddress, millisecondClock());

    // The new address has said nothing yet: it is silent until a ping to it is echoed, and
    // what the old one lost says nothing of it.
    inUseSilent = true;
    pingLoss.reset();

    link.setOtherHostAddresses (otherHostAddresses);
    localAddressChosen = false;
    chooseLocalAddressAgain (millisecondClock());
    sendHello();
    sendConnectRequest();
}

ClientLink::Judgement RCClient::judgeForeign (const juce::OSCMessage& message)
{
    // Receiver thread. Read here rather than on the message thread: a flood of strangers'
    // datagrams costs this thread alone, and the proof cannot queue up behind it.
    if (stopped.load() || ! accepts (message))
        return {};

    const auto& blob = message[0].getBlob();
    const auto record = MessageRecord::fromBytes (blob.getData(), blob.getSize());

    if (! record.isValid())
        return {};

    // Another address proves to be the host's only while the one in use is silent, and each
    // stamp proves one address: a stamp heard on the way cannot be replayed to prove another.
    const auto proves = inUseSilent.load() && proof.proves (record);
    return { proves ? ClientLink::Foreign::provesHost : ClientLink::Foreign::unproven,
        MessageRecord::integer (record, MessageRecord::rcType) };
}

//==============================================================================
void RCClient::oscMessageReceived (const juce::OSCMessage& message, const juce::String& source)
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

    juce::MessageManager::callAsync (PostedRecord (std::move (self), blob, source));
}

bool RCClient::accepts (const juce::OSCMessage& message)
{
    static const juce::OSCAddress quentaro { address };

    return OscPacket::carriesRecordFor (message, quentaro);
}

void RCClient::handleIncoming (const juce::MemoryBlock& bytes, const juce::String& source)
{
    if (stopped.load())
        return;

    auto record = MessageRecord::fromBytes (bytes.getData(), bytes.getSize());

    if (! record.isValid())
        return;

    // A handler may end the connection (host disconnect); the client stays alive until it returns.
    auto self = weak_from_this().lock();
    const auto type = MessageRecord::integer (record, MessageRecord::rcType);

    if (! isCurrent())
        return;

    // Whether the record says that the address in use reaches the host: a pong echoing a ping
    // that went there (from whichever of the host's addresses), or any record from it. Records
    // from the host's other addresses are its state all the same, but a host still heard on an
    // old lease says nothing of where commands go.
    const auto nowMs = millisecondClock();
    auto reachesHost = source == link.getHostAddress();

    if (type == (int) RCType::Pong)
    {
        const auto pingedAddress = proof.destinationOf (record);

        if (pingedAddress.isNotEmpty())
            addresses.answered (pingedAddress, nowMs);

        reachesHost = pingedAddress.isNotEmpty() && pingedAddress == link.getHostAddress();
    }

    if (reachesHost)
    {
        // The screen shows the host's state as current again.
        lastRecordMs = nowMs;
        inUseSilent = false;
        quickPings.stopTimer();
        listener.hostHeard();

        if (type == (int) RCType::Pong)
            pingLoss.answered (HostMessages::readPongStamp (record), nowMs);
    }

    switch (type)
    {
        case (int) RCType::PinRequired:
        {
            connection.pinRequested (clock());
            const auto onRequest = pins.requested();

            if (onRequest.sendAgain.isNotEmpty())
                submitPin (onRequest.sendAgain);
            else if (onRequest.askOperator)
                listener.pinRequired();

            return;
        }

        case (int) RCType::PinRejected:
            connection.pinRejected (clock());

            if (pins.rejected())
                listener.pinRequired();

            listener.pinRejected();
            return;

        case (int) RCType::HostDisconnect: listener.hostDisconnected(); return;

        default: break;
    }

    if (reachesHost)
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
            // The latency is the address in use's: a late pong of a ping to an old one is not.
            if (reachesHost)
                listener.latencyChanged (
                    MessageFormat::latency (juce::Time::getMillisecondCounter(), HostMessages::readPongStamp (record)));
            break;

        default: break;
    }
}

void RCClient::handleShowInfo (const juce::ValueTree& record)
{
    // The host is past its PIN request: the PIN sent last, if any, was taken.
    pins.hostAnnounced();

    // The link is judged from the host's first answer on: before it took the remote, a host may
    // leave pings unanswered, which says nothing of the network.
    if (connection.state == ConnectionMachine::State::searching)
        pingLoss.reset();

    const auto info = HostMessages::readShowInfo (record);
    connection.hostAnnounced();
    listener.hostAnnounced (info);

    if (info.noShow)
    {
        connection.showAnnounced (false, millisecondClock());
        listener.showUnloaded();
        listener.connectionStatusChanged (ConnectionStatus::waitingForShow);
        return;
    }

    // A host repeats its announcement: only a show that is not the one on the screen is read.
    if (info.showId == listener.getLoadedShowId())
        return;

    connection.showAnnounced (true, millisecondClock());
    listener.connectionStatusChanged (ConnectionStatus::connected);
    listener.showLoaded (info, HostMessages::readSongs (record));
}
