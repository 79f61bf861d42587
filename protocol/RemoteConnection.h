#pragma once

#include "protocol/RCClient.h"

/** The record that the program's `remote` owns while a connection is made or held.
    Destroying it releases the client; the client's tear-down follows at once, or after the
    receive calls still queued for it have run (message thread). */
struct RemoteConnection
{
    // A client let go sends nothing more, even while queued records keep it alive: no ping or
    // connection request to the host it left, no status over the one its successor shows.
    ~RemoteConnection()
    {
        if (client != nullptr)
            client->stop();
    }

    ClientListener* owner = nullptr;
    std::shared_ptr<RCClient> client;
};
