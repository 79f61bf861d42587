#pragma once

/** What the operator is told about the connection. The texts and colours that show each one
    live with the screens (StatusMessages); the client only says which applies. */
enum class ConnectionStatus
{
    noConnection,
    connecting,
    hostNotFound,
    pinRequired,
    verifyingPin,
    waitingForShow,
    connected,
    reconnecting,
    connectionFailed,
    disconnectedByHost
};
