/*
 * Turns a host name into IPv4 socket addresses through DNS-SD. When the build has
 * DNSServiceGetAddrInfo it is called directly. Otherwise the object queries the name's A records
 * and turns each valid record into a sockaddr_in, which it hands to the caller's reply in the same
 * shape. Each object holds at most one reference, and its destructor releases it. formatIPv4
 * renders a reply's address as dotted text.
 */
#include "discovery/DnsSdAddressLookup.h"

#include <arpa/inet.h>
#include <cstring>

DnsSdAddressLookup::~DnsSdAddressLookup()
{
    // The reference is set only by a start that succeeded.
    if (ref != nullptr)
        DNSServiceRefDeallocate (ref);
}

DNSServiceErrorType DnsSdAddressLookup::start (DNSServiceFlags flags, uint32_t interfaceIndex, uint32_t protocol,
    const char* hostNameToFind, Reply replyToCall, void* context)
{
    // A second start on the same object is refused, so the first reference is never overwritten
    // and left unreleased.
    if (ref != nullptr || hostNameToFind == nullptr || replyToCall == nullptr)
        return kDNSServiceErr_BadParam;

#if QUENTARO_HAVE_DNSSERVICEGETADDRINFO
    return DNSServiceGetAddrInfo (&ref, flags, interfaceIndex, protocol, hostNameToFind, replyToCall, context);
#else
    // A records answer IPv4 only; a lookup that wants no IPv4 cannot be served this way.
    if ((protocol & protocolIPv4) == 0)
        return kDNSServiceErr_Unsupported;

    // The record callback receives only this object as its context, so the caller's reply, context
    // and name are kept here to be handed back with each answer.
    reply = replyToCall;
    replyContext = context;
    hostName = hostNameToFind;

    auto result = DNSServiceQueryRecord (&ref, flags, interfaceIndex, hostName.c_str(), kDNSServiceType_A,
        kDNSServiceClass_IN, onRecordReply, this);

    // A failed query leaves no reference, so the destructor has nothing to release.
    if (result != kDNSServiceErr_NoError)
        ref = nullptr;

    return result;
#endif
}

void DNSSD_API DnsSdAddressLookup::onRecordReply (DNSServiceRef sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
    DNSServiceErrorType error, const char*, uint16_t recordType, uint16_t recordClass, uint16_t dataLength,
    const void* data, uint32_t ttl, void* context)
{
    auto* lookup = static_cast<DnsSdAddressLookup*> (context);

    if (lookup == nullptr || lookup->reply == nullptr)
        return;

    // Errors reach the caller with a null address and a ttl of 0.
    if (error != kDNSServiceErr_NoError)
    {
        lookup->reply (sdRef, flags, interfaceIndex, error, lookup->hostName.c_str(), nullptr, 0, lookup->replyContext);
        return;
    }

    sockaddr_in address;

    // Records of another type or class, or with malformed data, produce no reply at all.
    if (recordType != kDNSServiceType_A || recordClass != kDNSServiceClass_IN
        || ! addressFromRecord (data, dataLength, address))
        return;

    lookup->reply (sdRef, flags, interfaceIndex, error, lookup->hostName.c_str(),
        reinterpret_cast<const sockaddr*> (&address), ttl, lookup->replyContext);
}

bool DnsSdAddressLookup::addressFromRecord (const void* data, uint16_t length, sockaddr_in& address)
{
    // An A record's data is exactly the four bytes of an in_addr; any other length is rejected.
    if (data == nullptr || length != sizeof (in_addr))
        return false;

    // The port and padding stay zero. The record's bytes are already in network order, so they are
    // copied unchanged.
    std::memset (&address, 0, sizeof (address));
    address.sin_family = AF_INET;
    std::memcpy (&address.sin_addr, data, sizeof (in_addr));
    return true;
}

juce::String DnsSdAddressLookup::formatIPv4 (const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return {};

    // Copied rather than cast: the reply hands a plain sockaddr.
    sockaddr_in ipv4;
    std::memcpy (&ipv4, address, sizeof (ipv4));

    // INET_ADDRSTRLEN holds the longest dotted quad plus its terminator.
    char text[INET_ADDRSTRLEN] = {};

    if (inet_ntop (AF_INET, &ipv4.sin_addr, text, sizeof (text)) == nullptr)
        return {};

    return juce::String (text);
}
