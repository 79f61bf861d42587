#pragma once

#include "protocol/MessageRecord.h"
#include "protocol/RCClient.h"

#include <juce_osc/juce_osc.h>

/** Sends "/quentaro" datagrams to the remote's port on 127.0.0.1 from a port of the system's
    choosing, on the given local address (any of 127.0.0.0/8 is this machine's own): a host
    answering from another port, or a stranger on the same network. */
class StrangerSocket
{
public:
    explicit StrangerSocket (const juce::String& localAddress = {}) { bound = socket.bindToPort (0, localAddress); }

    bool isBound() const noexcept { return bound; }
    int getPort() const { return socket.getBoundPort(); }

    bool send (const juce::ValueTree& record)
    {
        auto bytes = MessageRecord::toBytes (record);
        juce::OSCMessage message ("/quentaro", juce::OSCArgument (bytes));

        // The framework's own encoding, as a real host's OSC library produces it.
        juce::OSCSender sender;
        return sender.connectToSocket (socket, "127.0.0.1", RCClient::receivePort) && sender.send (message);
    }

private:
    juce::DatagramSocket socket { false };
    bool bound = false;
};
