#pragma once

#include "discovery/RemoteMDNSBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The connect screen: the hosts found on the local network as a list of cards, an address
    typed by hand, up to eight recent addresses as buttons, and the demo. Every way of
    choosing a host ends in connectToHost. Message thread only; the discovered list is
    shared with the browser thread only through the browser's lock.
*/
class RemoteConnectPanel : public juce::Component,
                           public juce::ChangeListener
{
public:
    class HostTableModel : public juce::ListBoxModel
    {
    public:
        explicit HostTableModel (RemoteConnectPanel& owner);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

        /** A click connects when it lands on the row's "Connect" pill (the rightmost 112
            pixels) or is the second or later click of a multiple click. */
        static bool isConnectClick (int x, int listWidth, int numberOfClicks);

        RemoteConnectPanel& owner;
        juce::Array<DiscoveredHost> hosts;
    };

    class TableHeader : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        void resized() override {}
    };

    struct Layout
    {
        juce::Rectangle<int> title, subtitle, header, list, manualLabel, recentLabel, buttonRow, editor, connect, demo;
    };

    /** Where everything goes in a panel of the given size. */
    static Layout computeLayout (int width, int height, bool hasRecent);

    /** A recent button's width from the look and feel's preferred width for its text. */
    static int recentButtonWidth (int preferredTextWidth);

    RemoteConnectPanel();
    ~RemoteConnectPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void refreshHosts();
    void rebuildRecentIpButtons();
    void saveRecentIp (const juce::String& ipAddress);
    /** Puts the address in the field and among the recent hosts, then asks for the connection
        (onConnect) with the host's name, the discovered one where none is given. */
    void connectToHost (const juce::String& ipAddress, const juce::String& hostName);

    /** Called to connect to a host (address, name), and for the demo. Message thread. */
    std::function<void (const juce::String& ipAddress, const juce::String& hostName)> onConnect;
    std::function<void()> onDemo;

    /** Stops listening to the host browser and stops it; safe to call more than once. */
    void stopDiscovery();

    /** The list's text while no host is listed: why, for the machine as it is. */
    static juce::String emptyHostsText (bool hasNetwork, bool discoveryListening);

    /** Looks at the machine again (at start, and every discoveryCheckMs while the panel is
        shown): starts the browser when the DNS-SD service has come up since, and puts the
        reason in the empty list. Message thread. */
    void checkDiscovery();

    static constexpr int discoveryCheckMs = 2000;

    RemoteMDNSBrowser browser;
    HostTableModel hostModel { *this };
    TableHeader tableHeader;
    juce::Label titleLabel, subtitleLabel, emptyLabel;
    juce::ListBox hostList;
    juce::Label manualLabel, recentLabel;
    juce::StringArray recentIps;
    juce::OwnedArray<juce::TextButton> recentButtons;
    juce::TextEditor ipEditor;
    juce::TextButton connectButton { "Connect" };
    juce::TextButton demoButton { "Demo" };

    /** Every address discovery lists for the service (or services) found at this address: a
        host on several networks may answer from any of them. Empty for an undiscovered one. */
    static juce::StringArray sameHostAddresses (const juce::Array<DiscoveredHost>& hosts,
        const juce::String& ipAddress);
    juce::StringArray sameHostAddresses (const juce::String& ipAddress) const
    {
        return sameHostAddresses (browser.getHosts(), ipAddress);
    }

    /** Every address discovery lists for a service (on any interface), in the order they came. */
    static juce::StringArray addressesOf (const juce::Array<DiscoveredHost>& hosts, const juce::String& serviceName);
    juce::StringArray addressesOf (const juce::String& serviceName) const
    {
        return addressesOf (browser.getHosts(), serviceName);
    }

private:
    juce::TimedCallback discoveryCheck { [this] { checkDiscovery(); } };
    bool discoveryStopped = false;

    /** The name of the first discovered host with exactly this address, or empty. */
    juce::String discoveredNameFor (const juce::String& ipAddress) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RemoteConnectPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteConnectPanel)
};
