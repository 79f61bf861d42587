#include "protocol/ClientCore.h"

#include "protocol/LocalAddress.h"
#include "protocol/MessageFormat.h"

ClientCore::ClientCore (ClientListener& listenerToUse, Outlet& outletToUse)
    : listener (listenerToUse), outlet (outletToUse)
{}

void ClientCore::start (const juce::String& hostText)
{
    addresses.start (hostText, millisecondClock());
    connection.started (millisecondClock());
}

void ClientCore::end()
{
    ended = true;
    askingForPin = false;
    connection.reset();
    quickPingDueMs.reset();
    pinRequestDueMs.reset();
}

//==============================================================================
void ClientCore::send (RCType type, std::initializer_list<MessageRecord::Property> properties)
{
    outlet.send (MessageRecord::build (type, properties));
}

void ClientCore::sendHello()
{
    auto ip = localAddress.isNotEmpty() ? localAddress : juce::IPAddress::getLocalAddress().toString();
    send (RCType::Hello, { { MessageRecord::ip, ip }, { "DeviceName", MessageFormat::localDeviceName() } });
}

void ClientCore::sendConnectRequest()
{
    send (RCType::ConnectRequest, { { MessageRecord::ip, localAddress } });
}

void ClientCore::sendNextCue (int index)
{
    send (RCType::SetNextCue, { { "ID", juce::String (index) } });

    if (outlet.destination().isNotEmpty() && outlet.isCurrent())
        listener.nextCueSent (index);
}

void ClientCore::askForHostState()
{
    const auto nowMs = millisecondClock();

    if (ended || connection.pinPending || connection.isBackedOff (nowMs)
        || (stateAskedMs.has_value() && nowMs - *stateAskedMs < 1000))
        return;

    stateAskedMs = nowMs;
    sendHello();
    sendConnectRequest();
}

void ClientCore::sendPing()
{
    const auto destination = outlet.destination();

    if (destination.isEmpty())
        return;

    const auto stamp = proof.nextPingStamp (lastPingTime, destination);
    pingLoss.sent (stamp, millisecondClock());
    send (RCType::Ping, { { "t", juce::String (stamp) } });
}

void ClientCore::submitPin (const juce::String& pin)
{
    if (ended)
        return;

    pins.submitted (pin);
    connection.pinSent (millisecondClock());
    outlet.wakeWithin (ConnectionMachine::pinAnswerMs);
    outlet.send (MessageRecord::build (RCType::SubmitPin, { { MessageRecord::ip, localAddress }, { "Pin", pin } }));

    pinRequestDueMs = millisecondClock() + pinRequestDelayMs;
    outlet.wakeWithin (pinRequestDelayMs);
}

void ClientCore::reportStatus (ConnectionStatus status)
{
    connectedShown = status == ConnectionStatus::connected;
    listener.connectionStatusChanged (status);
}

void ClientCore::askOperatorForPin()
{
    askingForPin = true;
    listener.pinRequired();
}

//==============================================================================
bool ClientCore::isHostSilent() const
{
    return connection.livenessDeadline < clock();
}

void ClientCore::chooseLocalAddressAgain (juce::uint32 nowMs)
{
    // Differences of the unsigned clock stay right across its wrap.
    if (localAddressChosen && nowMs - localAddressChosenMs < localAddressCheckMs)
        return;

    localAddressChosen = true;
    localAddressChosenMs = nowMs;

    if (const auto host = outlet.destination(); host.isNotEmpty() && localInterfaces != nullptr)
        localAddress = LocalAddress::choose (host, localInterfaces(),
            routeToHost != nullptr ? routeToHost (host) : juce::String());
}

void ClientCore::recordsIgnored (int count, const juce::String& soleSource)
{
    const auto nowMs = millisecondClock();

    if (count > 0)
    {
        ignoredSource = soleSource;
        ignoredSeenMs = nowMs;
    }
    else if (nowMs - ignoredSeenMs >= ignoredShownMs)
    {
        ignoredSource.clear();
    }
}

juce::String ClientCore::ignoredRecordsSource() const
{
    return isHostSilent() ? ignoredSource : juce::String();
}

HostAddresses::Step ClientCore::followHost (const juce::StringArray& listedAddresses, bool holdOff)
{
    if (ended)
        return {};

    // Never while the operator is asked for the PIN: a move asks the host again, and a host
    // that asks for the PIN again would interrupt the operator typing it.
    auto step = addresses.step (millisecondClock(), listedAddresses, holdOff || askingForPin);

    if (step.moveTo.isNotEmpty())
        moveTo (step.moveTo, false);

    return step;
}

bool ClientCore::moveTo (const juce::String& hostAddress, bool startsOver)
{
    if (ended || ! outlet.aimAt (hostAddress))
        return false;

    if (startsOver)
        addresses.start (hostAddress, millisecondClock());

    // The new address has said nothing yet: it is silent until a ping to it is echoed, and
    // what the old one lost says nothing of it.
    inUseSilent = true;
    pingLoss.reset();

    localAddressChosen = false;
    chooseLocalAddressAgain (millisecondClock());

    // A host silent for long is asked once a second, and one that awaits a PIN's answer is asked
    // again every pinAnswerMs: the next of those goes to the new address.
    if (! connection.isBackedOff (millisecondClock()) && ! connection.pinPending)
    {
        sendHello();
        sendConnectRequest();
    }

    return true;
}
