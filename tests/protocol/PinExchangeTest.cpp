// What the remote does when the host asks for a PIN: plain logic, one run of events a case.

#include "protocol/PinExchange.h"

#include <gtest/gtest.h>

TEST (PinExchange, AnAcceptedPinGoesAgainWheneverTheHostAsksUntilItIsRefused)
{
    // Events: "s" a PIN submitted (1234), "a" the host announced its show, "?" it asks for a
    // PIN, "x" it rejects one. Each "?" and "x" is followed by what it calls for: "send" (1234
    // again), "ask" (the card), "-" (nothing), and for "x" "ask" or "-".
    struct Case
    {
        const char* what;
        std::vector<std::pair<char, const char*>> events;
    };

    const Case cases[] = {
        { "asked before any PIN", { { '?', "ask" } } },
        { "a PIN not taken yet: the operator's again", { { 's', "" }, { '?', "ask" } } },
        { "taken, then asked again after an address change, and again before the host answered (the PIN sent may "
          "have been lost on the way)",
            { { 's', "" }, { 'a', "" }, { '?', "send" }, { '?', "send" }, { 'a', "" }, { '?', "send" } } },
        { "the PIN sent again is refused: the card, and no more sending by itself",
            { { 's', "" }, { 'a', "" }, { '?', "send" }, { 'x', "ask" }, { '?', "ask" } } },
        { "a wrong PIN typed: the card says so", { { 's', "" }, { 'x', "-" }, { '?', "ask" } } },
    };

    for (const auto& c : cases)
    {
        PinExchange pins;

        for (auto [event, expected] : c.events)
        {
            juce::String got;

            switch (event)
            {
                case 's': pins.submitted ("1234"); continue;
                case 'a': pins.hostAnnounced(); continue;

                case '?':
                {
                    const auto onRequest = pins.requested();
                    got = onRequest.sendAgain == "1234" ? "send" : onRequest.askOperator ? "ask" : "-";
                    break;
                }

                case 'x': got = pins.rejected() ? "ask" : "-"; break;
                default: break;
            }

            EXPECT_EQ (got, expected) << c.what << ", at '" << event << "'";
        }
    }
}
