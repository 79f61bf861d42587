#include "protocol/PinExchange.h"

#include <utility>

void PinExchange::hostAnnounced()
{
    if (lastSubmitted.isNotEmpty())
        accepted = lastSubmitted;

    sentAgain = false;
}

PinExchange::OnRequest PinExchange::requested()
{
    // Each time: the PIN sent again may have been lost on the way, and a request that crossed it
    // is the only chance left to send it (nothing else would ask again).
    if (accepted.isNotEmpty())
    {
        sentAgain = true;
        return { accepted, false };
    }

    return { {}, true };
}

bool PinExchange::rejected()
{
    if (! std::exchange (sentAgain, false))
        return false;

    accepted.clear();
    return true;
}
