/*
 * Picks the IPv4 address the remote announces. routeTo asks the kernel which source address
 * reaches the host, and choose prefers that answer; without one it falls back to an interface
 * sharing the host's first three octets, then any non-loopback interface, then frameworkLocal.
 * interfaces supplies the list that choose and hasNetwork examine.
 */
#include "protocol/LocalAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

juce::String LocalAddress::choose (const juce::String& hostAddress, const juce::StringArray& interfaceAddresses,
    const juce::String& routeSource)
{
    // The route decides: on two networks that both use one /24, or on one wider than a /24,
    // the text of the addresses cannot tell which interface reaches the host.
    if (routeSource.isNotEmpty() && routeSource != "0.0.0.0")
        return routeSource;

    auto lastDot = hostAddress.lastIndexOfChar ('.');

    if (lastDot > 0)
    {
        auto prefix = hostAddress.substring (0, lastDot) + ".";

        for (auto& address : interfaceAddresses)
            if (! address.startsWith ("127.") && address != "0.0.0.0" && address.startsWith (prefix))
                return address;
    }

    // No interface shares the prefix: take the first one that is non-empty and not loopback, which
    // here may still be 0.0.0.0.
    for (auto& address : interfaceAddresses)
        if (address.isNotEmpty() && ! address.startsWith ("127."))
            return address;

    return frameworkLocal (interfaceAddresses);
}

juce::String LocalAddress::frameworkLocal (const juce::StringArray& interfaceAddresses)
{
    for (auto& address : interfaceAddresses)
        if (address != "127.0.0.1")
            return address;

    return "127.0.0.1";
}

juce::StringArray LocalAddress::interfaces()
{
    juce::StringArray result;

    for (auto& address : juce::IPAddress::getAllAddresses (false))
        result.add (address.toString());

    return result;
}

bool LocalAddress::hasNetwork (const juce::StringArray& interfaceAddresses)
{
    for (auto& address : interfaceAddresses)
        if (! address.startsWith ("127.") && address != "0.0.0.0" && address.isNotEmpty())
            return true;

    return false;
}

juce::String LocalAddress::routeTo (const juce::String& hostAddress)
{
    sockaddr_in host {};
    host.sin_family = AF_INET;
    host.sin_port = htons (9); // any port: connecting a datagram socket sends nothing

    // Host names and IPv6 text fail this parse, so they get an empty answer and choose falls back
    // to its text rules.
    if (inet_pton (AF_INET, hostAddress.toRawUTF8(), &host.sin_addr) != 1)
        return {};

    const auto socket = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    if (socket < 0)
        return {};

    juce::String result;
    sockaddr_in local {};
    socklen_t length = sizeof (local);

    // Connecting a datagram socket only fixes its peer, which makes the kernel pick a source
    // address that getsockname then reads back.
    if (::connect (socket, reinterpret_cast<const sockaddr*> (&host), sizeof (host)) == 0
        && ::getsockname (socket, reinterpret_cast<sockaddr*> (&local), &length) == 0)
    {
        char text[INET_ADDRSTRLEN] = {};

        if (inet_ntop (AF_INET, &local.sin_addr, text, sizeof (text)) != nullptr)
            result = text;
    }

    ::close (socket);
    return result;
}
