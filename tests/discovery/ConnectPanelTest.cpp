/*
 * Exercises the connect panel that MainComponent owns. Pure static functions (layout, button
 * widths, click zones, empty-list text, address grouping) are checked against fixed numbers. Live
 * tests build a MainComponent and drive the panel's browser, address editor and recent buttons,
 * waiting on MessageLoop::runUntil because the panel's visible state follows its model only once
 * the loop has dispatched. The fixture wipes the data folder around each test, so recent addresses
 * saved by one test never show up in the next. It also reads the recent-addresses file back as raw
 * bytes so that its exact format is checked.
 */
#include "app/MainComponent.h"
#include "discovery/RecentHosts.h"
#include "storage/AppData.h"

#include "support/HostEndpoint.h"
#include "support/MessageLoop.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

namespace
{
/** Each test starts from an empty data folder (the test command gives a throw-away home). */
class ConnectPanel : public testing::Test
{
protected:
    // Clearing before each test matters because MainComponent loads recent addresses at
    // construction, and an earlier test's leftovers would change both the panel's layout and the
    // buttons.
    void SetUp() override { AppData::dataFolder().deleteRecursively(); }
    void TearDown() override { AppData::dataFolder().deleteRecursively(); }

    // Returns an empty block when the file is missing, so a test can compare the bytes directly
    // without checking for the file first.
    juce::MemoryBlock recentFileBytes()
    {
        juce::MemoryBlock bytes;
        RecentHosts::getRecentIpsFile (AppData::dataFolder()).loadFileAsData (bytes);
        return bytes;
    }
};
} // namespace

TEST (ConnectPanelLayout, StandardPanelWithAndWithoutRecentAddresses)
{
    using R = juce::Rectangle<int>;

    // At 820 wide with 44 on each side the content is 732 wide, and the editor row splits it as
    // 536 + 8 + 100 + 8 + 80. The list ends at 160 + 182 = 342, and the manual label sits 8 below
    // it at 350.
    auto with = RemoteConnectPanel::computeLayout (820, 520, true);
    EXPECT_EQ (with.title, R (44, 44, 732, 30));
    EXPECT_EQ (with.subtitle, R (44, 78, 732, 18));
    EXPECT_EQ (with.header, R (44, 116, 732, 40));
    EXPECT_EQ (with.list, R (44, 160, 732, 182));
    EXPECT_EQ (with.manualLabel, R (44, 350, 732, 16));
    EXPECT_EQ (with.recentLabel, R (44, 372, 732, 14));
    EXPECT_EQ (with.buttonRow, R (44, 390, 732, 28));
    EXPECT_EQ (with.editor, R (44, 424, 536, 38));
    EXPECT_EQ (with.connect, R (588, 424, 100, 38));
    EXPECT_EQ (with.demo, R (696, 424, 80, 38));

    // Without recent addresses the label and button row collapse. The list grows by 38 to 220, and
    // everything under it moves up to fill the space.
    auto without = RemoteConnectPanel::computeLayout (820, 520, false);
    EXPECT_EQ (without.list, R (44, 160, 732, 220));
    EXPECT_EQ (without.manualLabel, R (44, 388, 732, 16));
    EXPECT_EQ (without.editor, R (44, 410, 536, 38));
    EXPECT_TRUE (without.recentLabel.isEmpty() && without.buttonRow.isEmpty());

    // Too small: every slice shrinks to what is left, never negative.
    auto tiny = RemoteConnectPanel::computeLayout (50, 50, true);
    // Slices are only checked to be non-negative, not positioned, because at 50 by 50 the 44-pixel
    // margins alone use up almost the whole panel.
    for (auto r : { tiny.title, tiny.list, tiny.editor, tiny.demo, tiny.header })
        EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
}

TEST (ConnectPanelLayout, RecentButtonWidthsAndConnectClicks)
{
    struct Width
    {
        int preferred, width;
    };

    // Measured widths show the rule as preferred + 16, clamped to 96..148: 80 gives 96, 100 gives
    // 116, 132 gives 148, and 400 is capped at 148.
    for (auto c : { Width { 0, 96 }, Width { 79, 96 }, Width { 80, 96 }, Width { 100, 116 }, Width { 132, 148 },
             Width { 400, 148 } })
        EXPECT_EQ (RemoteConnectPanel::recentButtonWidth (c.preferred), c.width) << c.preferred;

    struct Click
    {
        int x, clicks;
        bool connects;
    };

    // On a 732-wide row a single click connects only from x = 620 on, which is the last 112 pixels
    // where the pill is drawn. A double or triple click connects wherever it lands.
    for (auto c : { Click { 0, 1, false }, Click { 619, 1, false }, Click { 620, 1, true }, Click { 731, 1, true },
             Click { 10, 2, true }, Click { 10, 3, true } })
        EXPECT_EQ (RemoteConnectPanel::HostTableModel::isConnectClick (c.x, 732, c.clicks), c.connects)
            << c.x << " x" << c.clicks;
}

TEST (ConnectPanelHosts, TheEmptyListSaysWhyNothingIsListed)
{
    struct Case
    {
        bool network, listening;
        const char* text;
    };

    // A missing network takes precedence over the listening state, so both network-less cases give
    // the same text. The discovery daemon is named only when a network exists.
    for (auto c : { Case { false, false, "No network: this computer has no IPv4 address - enter an IP address below" },
             Case { false, true, "No network: this computer has no IPv4 address - enter an IP address below" },
             Case { true, false,
                 "Host discovery is not running on this computer (avahi-daemon) - enter an IP address below" },
             Case { true, true, "No hosts found - enter an IP address below" } })
        EXPECT_EQ (RemoteConnectPanel::emptyHostsText (c.network, c.listening), c.text)
            << c.network << " " << c.listening;
}

TEST_F (ConnectPanel, WithOnlyLoopbackTheEmptyListSaysThereIsNoNetwork)
{
    // The tests' private network has loopback only.
    MainComponent main;
    // With loopback alone the panel reports no network and gives no listening state. This matches
    // emptyHostsText (false, false), even though the false/true case has the same wording.
    EXPECT_EQ (main.connectPanel.emptyLabel.getText(), RemoteConnectPanel::emptyHostsText (false, false));
}

// At start-up the header is shown while the list is hidden behind the empty text, and the recent
// label is hidden because the data folder is empty.
TEST_F (ConnectPanel, TheListReplacesTheEmptyTextWhenHostsArrive)
{
    MainComponent main;
    auto& panel = main.connectPanel;
    EXPECT_TRUE (panel.emptyLabel.isVisible());
    EXPECT_FALSE (panel.hostList.isVisible());
    EXPECT_TRUE (panel.tableHeader.isVisible());
    EXPECT_FALSE (panel.recentLabel.isVisible());

    // The host is added through the browser itself, so the test goes through the same path as
    // discovery: browser to hostModel to list visibility, on the message loop.
    panel.browser.addHost ({ juce::String (juce::CharPointer_UTF8 ("B\xc3\xbchne")), "10.211.0.2", 9212 });
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return panel.hostList.isVisible(); }));
    EXPECT_FALSE (panel.emptyLabel.isVisible());
    EXPECT_EQ (panel.hostModel.getNumRows(), 1);

    // Removal goes by service name, so every entry under that name leaves and the empty text comes
    // back.
    panel.browser.removeHostsNamed (juce::String (juce::CharPointer_UTF8 ("B\xc3\xbchne")));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return panel.emptyLabel.isVisible(); }));
}

TEST_F (ConnectPanel, TheAddressFieldTakesOnlyFifteenDigitsAndStops)
{
    MainComponent main;
    auto& editor = main.connectPanel.ipEditor;
    editor.clear();
    editor.insertTextAtCaret ("1a9b2.1-68.1.20x");
    EXPECT_EQ (editor.getText(), "192.168.1.20");
    // Only 3 of the 5 digits fit before the 15-character limit, giving "192.168.1.20123". The
    // remaining digits are dropped rather than replacing earlier text.
    editor.insertTextAtCaret ("12345");
    EXPECT_EQ (editor.getText(), "192.168.1.20123");
}

TEST (ConnectPanelHosts, AHostFoundUnderSeveralAddressesIsHeardFromEach)
{
    juce::Array<DiscoveredHost> hosts;

    // "Stage" appears under two addresses, one of them listed twice, to show that repeats collapse
    // and that an address belongs to its service on every interface.
    for (auto [name, address] : { std::pair { "Stage", "10.0.0.1" }, std::pair { "Stage", "10.0.1.1" },
             std::pair { "FOH", "10.0.0.3" }, std::pair { "Stage", "10.0.0.1" } })
        hosts.add ({ name, address, 9212 });

    // Either address of "Stage" yields both, in discovery order and each once. An address not in
    // the list yields nothing, and the client is left to use the typed address alone.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "10.0.0.1", { "10.0.0.1", "10.0.1.1" } }, { "10.0.1.1", { "10.0.0.1", "10.0.1.1" } },
        { "10.0.0.3", { "10.0.0.3" } }, { "10.0.0.9", {} }, // typed, not discovered: only itself, which the client adds
    };

    for (auto& [address, expected] : cases)
        EXPECT_EQ (RemoteConnectPanel::sameHostAddresses (hosts, address), expected) << address;
}

TEST (ConnectPanelHosts, TheAddressesOfAServiceAreItsOwnOnEveryInterfaceOnceEach)
{
    juce::Array<DiscoveredHost> hosts;

    for (auto [name, address] :
        { std::pair { "Stage", "10.0.0.1" }, std::pair { "FOH", "10.0.0.3" }, std::pair { "Stage", "10.0.0.7" },
            std::pair { "Stage", "10.0.1.1" }, std::pair { "Lone", "10.0.0.9" }, std::pair { "Stage", "10.0.0.1" } })
        hosts.add ({ name, address, 9212 });

    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Stage", { "10.0.0.1", "10.0.0.7", "10.0.1.1" } },
        { "Lone", { "10.0.0.9" } },
        { "Gone", {} },
    };

    for (auto& [service, expected] : cases)
        EXPECT_EQ (RemoteConnectPanel::addressesOf (hosts, service), expected) << service;
}

TEST_F (ConnectPanel, RecentButtonsFoundAtStartUpAreMeasuredWithTheProgramsLookAndFeel)
{
    // The addresses are saved before MainComponent exists, so the buttons are created during
    // construction, before the component has its own look and feel applied.
    RecentHosts::save (AppData::dataFolder(), { "192.168.100.200", "10.0.0.1" });

    MainComponent main;
    auto& panel = main.connectPanel;
    ASSERT_EQ (panel.recentButtons.size(), 2);

    // As the operator sees the panel: measured with the program's look and feel, in place.
    auto x = RemoteConnectPanel::computeLayout (panel.getWidth(), panel.getHeight(), true).buttonRow.getX();

    // Buttons run left to right from the button row's x. Each one is as wide as recentButtonWidth
    // of its look-and-feel text width at height 28, followed by a 6-pixel gap before the next.
    for (auto* button : panel.recentButtons)
    {
        const auto width =
            RemoteConnectPanel::recentButtonWidth (main.getLookAndFeel().getTextButtonWidthToFitText (*button, 28));
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, button->getY(), width, 28)) << button->getButtonText();
        x += width + 6;
    }
}

TEST_F (ConnectPanel, ConnectingRecordsPlausibleAddressesAndStartsTheConnection)
{
    REQUIRE_PRIVATE_NETWORK();
    HostEndpoint host;
    ASSERT_TRUE (host.isBound());

    MainComponent main;
    auto& panel = main.connectPanel;
    panel.browser.addHost ({ "Stage", "127.0.0.1", 9212 });

    // Typed address and Return: the discovered name goes with it.
    panel.ipEditor.setText ("127.0.0.1", false);
    // Return in the editor connects to the typed address. The name "Stage" comes from discovery,
    // because the browser already lists that address.
    panel.ipEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return main.remote != nullptr; }));
    EXPECT_EQ (main.show.state.connectName, "Stage");
    EXPECT_EQ (main.statusLabel.getText(), "Status : Connecting...");
    EXPECT_EQ (panel.recentIps, juce::StringArray ("127.0.0.1"));
    // The file holds a single address with no line ending: exactly 9 bytes.
    EXPECT_EQ (recentFileBytes(), juce::MemoryBlock ("127.0.0.1", 9));
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return panel.recentButtons.size() == 1 && panel.recentLabel.isVisible(); }));
    EXPECT_EQ (panel.recentButtons[0]->getButtonText(), "127.0.0.1");

    // An implausible address connects but is not recorded.
    panel.connectToHost ("1.2.3", {});
    // "1.2.3" has only two stops, so it fails the plausibility check. It still becomes the host
    // address and fills the editor, but neither the list nor the file changes.
    EXPECT_EQ (main.hostAddress, "1.2.3");
    EXPECT_EQ (panel.ipEditor.getText(), "1.2.3");
    EXPECT_EQ (panel.recentIps, juce::StringArray ("127.0.0.1"));
    EXPECT_EQ (recentFileBytes(), juce::MemoryBlock ("127.0.0.1", 9));

    // An empty address does nothing at all.
    std::weak_ptr<RCClient> current = main.remote->client;
    // An empty address returns before anything is replaced, so the existing client, tracked here
    // only through a weak pointer, stays alive.
    panel.connectToHost ("", "Stage");
    EXPECT_FALSE (current.expired());

    // A recent button connects to its address, named when discovery knows it.
    panel.connectToHost ("10.0.0.7", {});
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return panel.recentButtons.size() == 2; }));
    panel.recentButtons[1]->triggerClick();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return main.hostAddress == "127.0.0.1"; }));
    EXPECT_EQ (main.show.state.connectName, "Stage");
    // 9 + 2 + 8 = 19 bytes: CRLF only between entries, newest first.
    EXPECT_EQ (recentFileBytes(), juce::MemoryBlock ("127.0.0.1\r\n10.0.0.7", 19));

    // The next start loads the list and shows the newest address in the field.
    main.disconnectRemote();
    // A fresh MainComponent reads the same data folder, which proves that the order survives a
    // restart and that the editor is pre-filled with entry 0.
    MainComponent restarted;
    EXPECT_EQ (restarted.connectPanel.recentIps, (juce::StringArray { "127.0.0.1", "10.0.0.7" }));
    EXPECT_EQ (restarted.connectPanel.ipEditor.getText(), "127.0.0.1");
}
