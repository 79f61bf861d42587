#pragma once

#include <juce_core/juce_core.h>

/**
    The PINs of one connection: the one the host took, and what to do when it asks for one. A
    PIN the host accepted (it announced its show after it) is sent again by itself whenever the
    host asks again in this connection (a host that pairs by address asks after the remote's
    address changed), until the host refuses it; the operator is asked only then, or when the
    host asks with none taken yet.

    Plain logic, message thread.
*/
class PinExchange
{
public:
    /** A PIN the host took in an earlier connection to it (a run of the program that ended
        without its operator): sent by itself when the host asks, as one taken in this
        connection would be. */
    void takenBefore (const juce::String& pin) { accepted = pin; }

    /** The PIN the host took (in this connection or before), empty when none. */
    const juce::String& acceptedPin() const noexcept { return accepted; }

    /** A PIN went to the host. */
    void submitted (const juce::String& pin) { lastSubmitted = pin; }

    /** The host announced its show: the PIN sent last, if any, was taken. */
    void hostAnnounced();

    /** What a request for a PIN calls for: a PIN to send again by itself, or the operator's. */
    struct OnRequest
    {
        juce::String sendAgain; // not empty: send this one
        bool askOperator = false;
    };

    /** The host asks for a PIN: the accepted one goes again each time (the last may have been
        lost on the way), or the operator is asked. */
    OnRequest requested();

    /** The host refused a PIN. Returns true when it was one sent again by itself: the PIN it
        took before is no good now, and the operator is asked after all. */
    bool rejected();

private:
    juce::String lastSubmitted, accepted;
    bool sentAgain = false; // the accepted PIN went again by itself: a refusal is of that one
};
