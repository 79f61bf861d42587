#pragma once

#include "protocol/RemoteConnection.h"

/** Turns the operator's choice of a host into a running client (message thread). */
struct ConnectionStart
{
    /** Replaces the connection in `remote` with a new client for ipAddress, reporting to
        owner: binds the receiving port 9211 and a sending socket aimed at the host's port
        9212, chooses the announced local address, takes datagrams from the host's other
        addresses too, sends hello and connection request and starts the client's timer.
        Never fails visibly. Returns the new client. */
    static RCClient& run (std::unique_ptr<RemoteConnection>& remote, ClientListener& owner,
        const juce::String& ipAddress, const juce::StringArray& otherHostAddresses);
};
