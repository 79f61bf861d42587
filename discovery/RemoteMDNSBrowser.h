#pragma once

#include "discovery/DiscoveredHost.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

/**
    Finds QUENTARO hosts on the local network by DNS-SD ("_quentaroremote._udp"), resolving
    each service to its IPv4 addresses on port 9212, and keeps the list of hosts found.

    Threads: start, stop, getHosts and the destructor run on the message thread; all DNS-SD
    replies run on the browser's own thread. The list is guarded by hostLock; listeners hear
    of changes on the message thread through the change broadcaster.
*/
class RemoteMDNSBrowser : public juce::ChangeBroadcaster
{
public:
    static constexpr juce::uint16 hostPort = 9212;

    RemoteMDNSBrowser();
    ~RemoteMDNSBrowser() override;

    /** Begins browsing (stopping any earlier browse first); without a working DNS-SD
        service nothing starts and the list stays empty. */
    void start();

    /** Ends browsing, waits for the browser thread and empties the list. Safe to call when
        never started, and more than once. Never from the browser thread. */
    void stop();

    /** A copy of the hosts found, in the order their addresses arrived. */
    juce::Array<DiscoveredHost> getHosts() const;

    /** Appends a host unless one with the same name and address is listed, and notes the
        network interface it was found on (0: any); sends a change message either way. (The
        address reply's last step; any thread.) */
    void addHost (const DiscoveredHost& host, juce::uint32 interfaceIndex = anyInterface);

    /** A service went away on one interface (anyInterface: on all of them): its addresses are
        forgotten there, and each that no other interface still has leaves the list. Sends a
        change message. A host on two networks that leaves one stays listed by the other, so
        the connection has somewhere to go. (A browse reply; any thread.) */
    void removeHostsNamed (const juce::String& serviceName, juce::uint32 interfaceIndex = anyInterface);

    static constexpr juce::uint32 anyInterface = 0;

    /** True from a start that reached the DNS-SD service until stop, even when the browser
        thread has since ended after an error (the list then no longer changes). */
    bool isBrowsing() const;

    /** Browsing and still hearing the DNS-SD service: false without a start that reached it,
        and once the service has gone (its daemon stopped). Message thread. */
    bool isListening() const;

private:
    /** What every DNS-SD call of one browse is handed as its context, and the replies that
        use it; defined with the DNS-SD code. */
    struct BrowseContext;

    /** Runs on browseThread: handles browse replies (and, nested in them, each service's
        resolve and address lookup) until stop. */
    void threadLoop();

    // Written only by start and stop on the message thread, while browseThread is not running;
    // read by browseThread. (dns_sd.h's DNSServiceRef is a pointer to this opaque type; the
    // platform header stays out of this one, which the connect panel includes.)
    struct _DNSServiceRef_t* browseRef = nullptr;
    std::thread browseThread;
    std::atomic<bool> shouldStop { false };
    std::atomic<bool> failed { false }; // the thread ended on an error of the service
    int wakeFds[2] = { -1, -1 };        // stop() writes to [1]; the thread's waits watch [0]

    juce::CriticalSection hostLock;
    juce::Array<DiscoveredHost> hosts;                     // guarded by hostLock
    std::vector<std::vector<juce::uint32>> hostInterfaces; // for each host, where it was found (hostLock)

    std::unique_ptr<BrowseContext> context; // from a successful start until stop

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteMDNSBrowser)
};
