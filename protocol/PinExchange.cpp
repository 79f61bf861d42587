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
    if (accepted.isNotEmpty() && ! sentAgain)
    {
        sentAgain = true;
        return { accepted, false };
    }

    return { {}, ! sentAgain };
}

bool PinExchange::rejected()
{
    if (! std::exchange (sentAgain, false))
        return false;

    accepted.clear();
    return true;
}
