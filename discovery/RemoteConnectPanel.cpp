/*
 * Builds the connect screen and sends every way of choosing a host through connectToHost. The
 * constructor loads the recent addresses and starts the network browser and a periodic discovery
 * check. Change messages from the browser replace the list's copy of the hosts. The check restarts
 * a browser that is not listening and sets the empty-list text. Each connection to a plausible
 * address moves it to the front of the saved recent list, whose buttons are rebuilt later on the
 * message loop.
 */
#include "discovery/RemoteConnectPanel.h"

#include "discovery/RecentHosts.h"
#include "discovery/TextEditorStyle.h"
#include "lookandfeel/Palette.h"
#include "lookandfeel/Surface.h"
#include "protocol/LocalAddress.h"
#include "storage/AppData.h"

namespace
{
void setLabel (juce::Label& label, const juce::String& text, float height, int style, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::FontOptions (height, style));
    label.setColour (juce::Label::textColourId, colour);
}

// Both text colours are the same, so the text does not change when the button is down.
void setButtonColours (juce::TextButton& button, juce::Colour fill, juce::Colour fillOn, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillOn);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
} // namespace

//==============================================================================
RemoteConnectPanel::Layout RemoteConnectPanel::computeLayout (int width, int height, bool hasRecent)
{
    Layout layout;
    // Content sits 44 pixels in from each edge, inside the card that paint draws 24 pixels in;
    // jmax keeps a tiny panel from giving negative sizes.
    auto area = juce::Rectangle<int> (44, 44, juce::jmax (0, width - 88), juce::jmax (0, height - 88));

    layout.title = area.removeFromTop (30);
    area.removeFromTop (4);
    layout.subtitle = area.removeFromTop (18);
    area.removeFromTop (20);

    // The bottom block is cut first, so the host list takes whatever height remains. For example,
    // a 600 by 500 panel with recent hosts gets a list 162 pixels high: 412 minus 72 for the
    // heading, 126, 8, 40 and 4. Without recent hosts, recentLabel and buttonRow stay empty
    // rectangles.
    auto block = area.removeFromBottom (hasRecent ? 126 : 88);
    layout.manualLabel = block.removeFromTop (16);
    block.removeFromTop (6);

    if (hasRecent)
    {
        layout.recentLabel = block.removeFromTop (14);
        block.removeFromTop (4);
        layout.buttonRow = block.removeFromTop (28);
        block.removeFromTop (6);
    }

    auto line = block.removeFromTop (38);
    // The buttons are cut from the right, demo then connect with 8-pixel gaps, and the editor gets
    // the rest.
    layout.demo = line.removeFromRight (80);
    line.removeFromRight (8);
    layout.connect = line.removeFromRight (100);
    line.removeFromRight (8);
    layout.editor = line;

    area.removeFromBottom (8);
    layout.header = area.removeFromTop (40);
    area.removeFromTop (4);
    layout.list = area;
    return layout;
}

int RemoteConnectPanel::recentButtonWidth (int preferredTextWidth)
{
    // A preferred width under 80 gives 96; otherwise it is capped at 132 plus 16 padding. So 100
    // gives 116 and 200 gives 148.
    return preferredTextWidth < 80 ? 96 : juce::jmin (preferredTextWidth, 132) + 16;
}

RemoteConnectPanel::RemoteConnectPanel()
{
    setLabel (titleLabel, "QUENTARO Remote", 22.0f, juce::Font::bold, Palette::primaryText);
    addAndMakeVisible (titleLabel);

    setLabel (subtitleLabel, "Discover QUENTARO hosts on your local network", 12.0f, juce::Font::plain,
        Palette::secondaryText);
    addAndMakeVisible (subtitleLabel);

    addAndMakeVisible (tableHeader);

    hostList.setModel (&hostModel);
    hostList.setColour (juce::ListBox::backgroundColourId, Palette::transparent);
    hostList.setOutlineThickness (0);
    hostList.setRowHeight (52);
    addAndMakeVisible (hostList);

    setLabel (emptyLabel, "No hosts found - enter an IP address below", 12.0f, juce::Font::plain, Palette::mutedText);
    emptyLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (emptyLabel);

    setLabel (manualLabel, "Manual connection", 12.0f, juce::Font::plain, Palette::secondaryText);
    addAndMakeVisible (manualLabel);

    styleTextEditor (ipEditor);
    ipEditor.setTextToShowWhenEmpty ("192.168.1.5", Palette::mutedText);
    // The editor allows the same 15 characters and the same character set that isLikelyIPv4
    // accepts.
    ipEditor.setInputRestrictions (15, "0123456789.");
    ipEditor.setJustification (juce::Justification::centredLeft);
    ipEditor.setIndents (12, 10);
    // Return goes through the button, so typing and clicking take the same path.
    ipEditor.onReturnKey = [this] { connectButton.triggerClick(); };
    addAndMakeVisible (ipEditor);

    setLabel (recentLabel, "Recent", 12.0f, juce::Font::plain, Palette::secondaryText);
    addAndMakeVisible (recentLabel);

    // Loaded before the buttons are built and before the first layout, so the field starts with
    // the most recent address.
    recentIps = RecentHosts::load (AppData::dataFolder());

    if (! recentIps.isEmpty())
        ipEditor.setText (recentIps[0], juce::dontSendNotification);

    rebuildRecentIpButtons();

    setButtonColours (connectButton, Palette::accentGreen, Palette::pressedGreen, Palette::onGreenText);
    connectButton.onClick = [this]
    {
        auto address = ipEditor.getText().trim();
        // A typed address that matches a listed host gets that host's discovered name.
        connectToHost (address, discoveredNameFor (address));
    };
    addAndMakeVisible (connectButton);

    setButtonColours (demoButton, Palette::transparent, Palette::outline, Palette::primaryText);
    demoButton.onClick = [this]
    {
        if (onDemo != nullptr)
            onDemo();
    };
    addAndMakeVisible (demoButton);

    browser.addChangeListener (this);
    browser.start();

    // The list and the empty-list text are set at once rather than after the first two-second
    // tick.
    refreshHosts();
    checkDiscovery();
    discoveryCheck.startTimer (discoveryCheckMs);
}

void RemoteConnectPanel::visibilityChanged()
{
    // What the check finds is only shown here: behind the show screen it would wake the
    // program every two seconds for nobody.
    if (! isVisible())
    {
        // While hidden no check runs. On showing, the panel checks at once and restarts the timer,
        // but not after stopDiscovery.
        discoveryCheck.stopTimer();
    }
    else if (! discoveryStopped && ! discoveryCheck.isTimerRunning())
    {
        checkDiscovery();
        discoveryCheck.startTimer (discoveryCheckMs);
    }
}

RemoteConnectPanel::~RemoteConnectPanel()
{
    // Discovery stops first, so the browser thread ends before any member goes. The list is then
    // detached from the model.
    stopDiscovery();
    hostList.setModel (nullptr);
}

void RemoteConnectPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    auto card = juce::Rectangle<float> (24.0f, 24.0f, (float) juce::jmax (0, getWidth() - 48),
        (float) juce::jmax (0, getHeight() - 48));
    g.setColour (Palette::panelBackground);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (card, 12.0f, 1.0f);
}

void RemoteConnectPanel::resized()
{
    const auto hasRecent = ! recentIps.isEmpty();
    const auto layout = computeLayout (getWidth(), getHeight(), hasRecent);

    titleLabel.setBounds (layout.title);
    subtitleLabel.setBounds (layout.subtitle);
    tableHeader.setBounds (layout.header);
    hostList.setBounds (layout.list);
    emptyLabel.setBounds (layout.list);

    // The list and the empty label share the same bounds, and only one of them is shown.
    const auto hasHosts = ! hostModel.hosts.isEmpty();
    hostList.setVisible (hasHosts);
    emptyLabel.setVisible (! hasHosts);

    manualLabel.setBounds (layout.manualLabel);
    recentLabel.setBounds (layout.recentLabel);
    ipEditor.setBounds (layout.editor);
    connectButton.setBounds (layout.connect);
    demoButton.setBounds (layout.demo);

    auto x = layout.buttonRow.getX();

    // Recent buttons are placed left to right, each 28 high with 6-pixel gaps.
    for (auto* button : recentButtons)
    {
        auto width = recentButtonWidth (getLookAndFeel().getTextButtonWidthToFitText (*button, 28));
        button->setBounds (x, layout.buttonRow.getY(), width, 28);
        x += width + 6;
    }
}

// The recent buttons are measured with the look and feel in effect: the panel is first laid out
// while it is built, before it is a child of the main component and has the program's own.
void RemoteConnectPanel::lookAndFeelChanged()
{
    resized();
}

void RemoteConnectPanel::parentHierarchyChanged()
{
    resized();
}

void RemoteConnectPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the browser sends change messages to this panel.
    if (source == &browser)
        refreshHosts();
}

void RemoteConnectPanel::refreshHosts()
{
    // A copy taken under the browser's lock, so painting and clicks read a snapshot that the
    // browser thread never touches.
    hostModel.hosts = browser.getHosts();
    hostList.updateContent();
    hostList.repaint();
    // Relayout switches between the list and the empty label when the host count passes zero.
    resized();
}

void RemoteConnectPanel::rebuildRecentIpButtons()
{
    // Clearing the owned array deletes the old buttons.
    recentButtons.clear();
    recentLabel.setVisible (! recentIps.isEmpty());

    for (auto& address : recentIps)
    {
        auto* button = recentButtons.add (new juce::TextButton (address));
        setButtonColours (*button, Palette::transparent, Palette::outline, Palette::primaryText);
        // An empty name makes connectToHost look the address up among the discovered hosts.
        button->onClick = [this, address] { connectToHost (address, {}); };
        addAndMakeVisible (button);
    }
}

void RemoteConnectPanel::saveRecentIp (const juce::String& ipAddress)
{
    // The save's result is ignored, so the list in memory changes even when the file could not be
    // written.
    recentIps = RecentHosts::withAddressFirst (recentIps, ipAddress);
    RecentHosts::save (AppData::dataFolder(), recentIps);

    // The rebuild is deferred because this path can run inside a recent button's click handler,
    // and rebuilding deletes that button. The weak reference skips the work if the panel has gone
    // first.
    juce::MessageManager::callAsync (
        [safeThis = juce::WeakReference<RemoteConnectPanel> (this)]
        {
            if (safeThis != nullptr)
            {
                safeThis->rebuildRecentIpButtons();
                safeThis->resized();
            }
        });
}

juce::String RemoteConnectPanel::discoveredNameFor (const juce::String& ipAddress) const
{
    for (auto& host : browser.getHosts())
        if (host.ipAddress == ipAddress)
            return host.serviceName;

    return {};
}

juce::StringArray RemoteConnectPanel::sameHostAddresses (const juce::Array<DiscoveredHost>& hosts,
    const juce::String& ipAddress)
{
    juce::StringArray names, addresses;

    for (auto& host : hosts)
        if (host.ipAddress == ipAddress)
            names.addIfNotAlreadyThere (host.serviceName);

    for (auto& host : hosts)
        if (names.contains (host.serviceName))
            addresses.addIfNotAlreadyThere (host.ipAddress);

    return addresses;
}

juce::StringArray RemoteConnectPanel::addressesOf (const juce::Array<DiscoveredHost>& hosts,
    const juce::String& serviceName)
{
    juce::StringArray addresses;

    for (auto& host : hosts)
        if (host.serviceName == serviceName && host.ipAddress.isNotEmpty())
            addresses.addIfNotAlreadyThere (host.ipAddress);

    return addresses;
}

void RemoteConnectPanel::connectToHost (const juce::String& ipAddress, const juce::String& hostName)
{
    // An empty field makes Connect do nothing.
    if (ipAddress.isEmpty())
        return;

    ipEditor.setText (ipAddress, juce::dontSendNotification);

    auto name = hostName.isNotEmpty() ? hostName : discoveredNameFor (ipAddress);

    // Text that is not a plausible IPv4 address still goes to onConnect but is not remembered.
    if (RecentHosts::isLikelyIPv4 (ipAddress))
        saveRecentIp (ipAddress);

    if (onConnect != nullptr)
        onConnect (ipAddress, name);
}

void RemoteConnectPanel::stopDiscovery()
{
    // Set first, so later visibility changes and timer ticks neither restart the check nor start
    // the browser.
    discoveryStopped = true;
    discoveryCheck.stopTimer();
    // Detached before the stop, so no further change message from the browser reaches this panel.
    browser.removeChangeListener (this);
    browser.stop();
}

juce::String RemoteConnectPanel::emptyHostsText (bool hasNetwork, bool discoveryListening)
{
    // A missing network is reported before the discovery service, since without a network nothing
    // could be found either way.
    if (! hasNetwork)
        return "No network: this computer has no IPv4 address - enter an IP address below";

    if (! discoveryListening)
        return "Host discovery is not running on this computer (avahi-daemon) - enter an IP address below";

    return "No hosts found - enter an IP address below";
}

void RemoteConnectPanel::checkDiscovery()
{
    if (discoveryStopped)
        return;

    // A DNS-SD daemon that was not there (or went away) may have come up: without one, the
    // start fails at once.
    if (! browser.isListening())
        browser.start();

    // The label text is updated even while hidden, so it is ready when the list empties.
    emptyLabel.setText (emptyHostsText (LocalAddress::hasNetwork (LocalAddress::interfaces()), browser.isListening()),
        juce::dontSendNotification);
}
