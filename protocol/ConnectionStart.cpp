#include "protocol/ConnectionStart.h"

#include "protocol/LocalAddress.h"

RCClient& ConnectionStart::run (std::unique_ptr<RemoteConnection>& remote, ClientListener& owner,
    const juce::String& ipAddress, const juce::StringArray& otherHostAddresses)
{
    // The previous record, and with it the previous client, goes first.
    remote = std::make_unique<RemoteConnection>();
    remote->owner = &owner;

    auto client = std::make_shared<RCClient> (owner);
    remote->client = client;

    if (! client->receiverConnected)
        client->connectReceiver();

    const auto interfaces = LocalAddress::interfaces();
    client->localAddress = LocalAddress::choose (ipAddress, interfaces, LocalAddress::routeTo (ipAddress));

    // Datagrams are taken from the host's other addresses too. A host on this very machine
    // answers from whichever of its addresses the route to the remote gives.
    auto hostAddresses = otherHostAddresses;

    if (interfaces.contains (ipAddress))
        hostAddresses.addArray (interfaces);

    client->setOtherHostAddresses (hostAddresses);
    client->connection.reset();

    if (client->openSender (ipAddress))
    {
        client->sendHello();
        client->sendConnectRequest();
        client->startTicking();
    }

    return *client;
}
