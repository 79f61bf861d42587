/*
 * Keeps one table giving, for each connection status, the status line's text and colour and, where
 * it differs, the header's. A null headerText marks a row whose header does not differ. forStatus
 * finds a row by linear search.
 */
#include "app/StatusMessages.h"

#include "lookandfeel/Palette.h"

#include <iterator>

namespace
{
using S = ConnectionStatus;

const StatusMessages::Message messages[] = {
    // Before or after a connection the header says it in its own words, quietly.
    { S::noConnection, "No Connection", Palette::statusGrey, "No connection", Palette::secondaryText },
    { S::connecting, "Connecting...", Palette::secondaryText, nullptr, {} },
    { S::hostNotFound, "Host not found - retrying", Palette::alarmRed, nullptr, {} },
    { S::pinRequired, "PIN required", Palette::secondaryText, nullptr, {} },
    { S::verifyingPin, "Verifying PIN...", Palette::secondaryText, nullptr, {} },
    { S::waitingForShow, "Waiting for Show Session Load", Palette::accentGreen, nullptr, {} },
    { S::connected, "Connected", Palette::accentGreen, nullptr, {} },
    { S::reconnecting, "Reconnecting...", Palette::amber, nullptr, {} },
    { S::connectionFailed, "Connection failed - retrying...", Palette::errorRed, nullptr, {} },
    { S::disconnectedByHost, "Disconnected by host", Palette::errorRed, nullptr, {} },
};
} // namespace

const StatusMessages::Message& StatusMessages::forStatus (ConnectionStatus status)
{
    // A status with no row trips an assertion in debug builds and falls back to the noConnection
    // row, so the table needs a row for each status.
    for (auto& message : messages)
        if (message.status == status)
            return message;

    jassertfalse;
    return messages[0];
}

juce::String StatusMessages::ignoredAnswersText (const juce::String& address)
{
    return "Host not found - answers from " + address + " ignored";
}

bool StatusMessages::isLookingForHost (ConnectionStatus status)
{
    return status == S::hostNotFound || status == S::reconnecting || status == S::connectionFailed;
}
