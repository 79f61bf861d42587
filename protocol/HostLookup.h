#pragma once

#include <juce_core/juce_core.h>

/**
    The host's address from the text the operator gave. Dotted IPv4 text is taken as it is;
    anything else (a name, or a text like "192.168.1.256" that only looks like an address) has
    to be looked up, which can take seconds when a name server does not answer, so it is never
    done on the message thread. Plain functions, any thread.
*/
struct HostLookup
{
    /** The text as dotted IPv4 when it is one ("10.0.0.5"), else empty. No lookup. */
    static juce::String numericIPv4 (const juce::String& hostText);

    /** Dotted IPv4 (four parts of 0 to 255) or a host name (labels of letters, digits and
        hyphens between full stops, 253 characters at most): a text worth looking up. No lookup. */
    static bool isHostText (const juce::String& hostText);

    /** Asks the system's resolver for an IPv4 address of the text; empty when it has none.
        Blocks for as long as the resolver takes: call it on a thread of its own. */
    static juce::String resolveIPv4 (const juce::String& hostText);

    /** How long to wait before the next lookup after the given number of failed ones: one
        second, doubling, at most half a minute. */
    static int retryDelayMs (int failures);
};
