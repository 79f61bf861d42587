// What arrives for the client: judged on the receiver thread (only the host's datagrams, or a
// foreigner's that proves to be the host's, are handed over), read and handled on the message
// thread.

#include "protocol/RCClient.h"

#include "protocol/MessageFormat.h"
#include "protocol/OscPacket.h"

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
    const auto proves = core.provesHost (record);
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

    // A handler may end the connection (host disconnect); the client stays alive until it returns.
    auto self = weak_from_this().lock();
    core.receive (MessageRecord::fromBytes (bytes.getData(), bytes.getSize()), source);
}
