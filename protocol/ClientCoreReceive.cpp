// What each of the host's records does to the connection, and what the listener hears of it.

#include "protocol/ClientCore.h"

#include "protocol/MessageFormat.h"

void ClientCore::receive (const juce::ValueTree& record, const juce::String& source)
{
    if (ended || ! record.isValid() || ! outlet.isCurrent())
        return;

    const auto type = MessageRecord::integer (record, MessageRecord::rcType);

    // Whether the record says that the address in use reaches the host: a pong echoing a ping
    // that went there (from whichever of the host's addresses), or any record from it. Records
    // from the host's other addresses are its state all the same, but a host still heard on an
    // old lease says nothing of where commands go.
    const auto nowMs = millisecondClock();
    const auto destination = outlet.destination();
    connection.heard (nowMs);
    auto reachesHost = source == destination;

    if (type == (int) RCType::Pong)
    {
        const auto pingedAddress = proof.destinationOf (record);

        if (pingedAddress.isNotEmpty())
            addresses.answered (pingedAddress, nowMs);

        reachesHost = pingedAddress.isNotEmpty() && pingedAddress == destination;
    }
    else if (reachesHost)
    {
        // A host that answers no pings still says where it is by what it sends from there.
        addresses.answered (destination, nowMs);
    }

    if (reachesHost)
    {
        // The screen shows the host's state as current again.
        lastRecordMs = nowMs;
        inUseSilent = false;
        quickPingDueMs.reset();
        listener.hostHeard();

        if (type == (int) RCType::Pong)
            pingLoss.answered (HostMessages::readPongStamp (record), nowMs);
    }

    switch (type)
    {
        case (int) RCType::PinRequired: handlePinRequest(); return;

        case (int) RCType::PinRejected:
            connection.pinRejected (clock(), nowMs);

            if (pins.rejected())
                askOperatorForPin();

            listener.pinRejected();
            return;

        case (int) RCType::HostDisconnect:
            askingForPin = false;
            listener.hostDisconnected();
            return;

        default: break;
    }

    if (reachesHost)
        if (const auto status = connection.recordArrived (clock(), nowMs))
            reportStatus (*status);

    switch (type)
    {
        case (int) RCType::ShowInfo: handleShowInfo (record, reachesHost); break;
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
                    MessageFormat::latency (millisecondClock(), HostMessages::readPongStamp (record)));
            break;

        default: break;
    }
}

void ClientCore::handlePinRequest()
{
    connection.pinRequested (clock(), millisecondClock());
    const auto onRequest = pins.requested();

    if (onRequest.sendAgain.isNotEmpty())
        submitPin (onRequest.sendAgain);
    else if (onRequest.askOperator)
        askOperatorForPin();
}

void ClientCore::handleShowInfo (const juce::ValueTree& record, bool reachesHost)
{
    // The host is past its PIN request: the PIN sent last, if any, was taken.
    pins.hostAnnounced();
    askingForPin = false;

    // The link is judged from the host's first answer on: before it took the remote, a host may
    // leave pings unanswered, which says nothing of the network.
    if (connection.state == ConnectionMachine::State::searching)
        pingLoss.reset();

    const auto info = HostMessages::readShowInfo (record);
    const auto pinWasPending = connection.pinPending;
    connection.hostAnnounced();

    // The tick may have been left to the operator (the card up, another request after the PIN
    // went): the pings and requests of a connection past its PIN start again now.
    if (pinWasPending)
        outlet.wakeWithin (1);
    listener.hostAnnounced (info);

    if (info.noShow)
    {
        connection.showAnnounced (false, millisecondClock());
        listener.showUnloaded();
        reportStatus (ConnectionStatus::waitingForShow);
        return;
    }

    // A host repeats its announcement: only a show that is not the one on the screen is read.
    if (info.showId == listener.getLoadedShowId())
        return;

    connection.showAnnounced (true, millisecondClock());

    // Only the address in use answering says "Connected" (from another, the first pong does).
    if (reachesHost)
        reportStatus (ConnectionStatus::connected);

    listener.showLoaded (info, HostMessages::readSongs (record));
}
