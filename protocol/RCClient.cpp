#include "protocol/RCClient.h"

#include "protocol/LocalAddress.h"
#include "protocol/MessageFormat.h"

const juce::String RCClient::address { "/quentaro" };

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
