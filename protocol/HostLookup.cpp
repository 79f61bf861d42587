#include "protocol/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

juce::String HostLookup::numericIPv4 (const juce::String& hostText)
{
    in_addr address {};

    // inet_pton takes exactly four decimal parts of 0 to 255 (no octal, no short forms).
    if (hostText.isEmpty() || inet_pton (AF_INET, hostText.toRawUTF8(), &address) != 1)
        return {};

    return hostText;
}

bool HostLookup::isHostText (const juce::String& hostText)
{
    if (numericIPv4 (hostText).isNotEmpty())
        return true;

    // A name as DNS has them; a trailing full stop (an absolute name) is allowed.
    const auto name = hostText.endsWithChar ('.') ? hostText.dropLastCharacters (1) : hostText;

    if (name.isEmpty() || name.length() > 253)
        return false;

    juce::StringArray labels;
    labels.addTokens (name, ".", {});

    for (auto& label : labels)
    {
        if (label.isEmpty() || label.length() > 63 || label.startsWithChar ('-') || label.endsWithChar ('-')
            || ! label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"))
            return false;
    }

    // All digits and full stops, but not an address (1.2.3, 300.1.1.1): a mistyped address.
    return ! name.containsOnly ("0123456789.");
}

juce::String HostLookup::resolveIPv4 (const juce::String& hostText)
{
    if (auto numeric = numericIPv4 (hostText); numeric.isNotEmpty())
        return numeric;

    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;

    if (hostText.isEmpty() || getaddrinfo (hostText.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};

    char text[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
    const auto ok = inet_ntop (AF_INET, &ipv4->sin_addr, text, sizeof (text)) != nullptr;
    freeaddrinfo (found);
    return ok ? juce::String (text) : juce::String();
}

int HostLookup::retryDelayMs (int failures)
{
    return juce::jmin (30000, 1000 << juce::jlimit (0, 5, failures - 1));
}
