#pragma once

#include <juce_core/juce_core.h>

/** The address the remote announces in "IP", chosen from the machine's IPv4 interface
    addresses (dotted text, in the framework's order). Plain logic, any thread. */
struct LocalAddress
{
    /** The kernel's choice when it has a route to the host (routeSource, as routeTo found
        it); otherwise an interface on the host's /24 network, then any interface that is not
        loopback, then the framework's local address. Never empty. */
    static juce::String choose (const juce::String& hostAddress, const juce::StringArray& interfaceAddresses,
        const juce::String& routeSource = {});

    /** The source address the kernel gives datagrams to the host (a UDP socket connected to
        it, then getsockname; nothing is sent): empty when the host is not a dotted IPv4 address
        or there is no route to it. Any thread. */
    static juce::String routeTo (const juce::String& hostAddress);

    /** The framework's local address for the same list: the first that is not 127.0.0.1,
        or 127.0.0.1 when there is none. */
    static juce::String frameworkLocal (const juce::StringArray& interfaceAddresses);

    /** This machine's IPv4 interface addresses. */
    static juce::StringArray interfaces();

    /** Whether any of the addresses is on a network: one that is not loopback (127/8) and
        not the unspecified 0.0.0.0. */
    static bool hasNetwork (const juce::StringArray& interfaceAddresses);
};
