#pragma once

#include "protocol/ConnectionStatus.h"

#include <juce_graphics/juce_graphics.h>

/** The status texts and their colours, one table for the status line and the show view's
    header. Plain logic. */
struct StatusMessages
{
    struct Message
    {
        ConnectionStatus status;
        const char* text; // the status line's ("Status : " followed by it)
        juce::Colour colour;
        const char* headerText; // the show view's header, where it differs
        juce::Colour headerColour;
    };

    static const Message& forStatus (ConnectionStatus status);

    /** While the host is being looked for, records from one other address are being dropped:
        "Host not found - answers from 10.77.77.3 ignored", so the operator can connect there. */
    static juce::String ignoredAnswersText (const juce::String& address);

    /** The statuses of a host being looked for, which ignoredAnswersText stands in for. */
    static bool isLookingForHost (ConnectionStatus status);
};
