/*
 * Unit tests of the main component on its own: each test builds a MainComponent and reaches into
 * its members (connect panel, show screen, PIN overlay, status line, remote connection) to check
 * layout, key handling, status text and colour, PIN submission, status polling and disconnecting.
 * Tests that send over the network bind a HostEndpoint on loopback, give the component a client
 * with attachClient, and read the records that arrive there. MessageLoop runs the message thread
 * so the component's timers fire within a test. The last test builds the application's main window
 * and checks its size, style and centring.
 */
#include "app/MainComponent.h"
#include "app/QUENTARORemoteApplication.h"

#include "support/HostEndpoint.h"
#include "support/MessageLoop.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

namespace
{
// The status line's colour while unconnected, expected at start and again after a disconnect.
const juce::Colour statusGrey { 0xff808080 };

// Reads the label's text colour, which setRemoteStatus sets along with the text.
juce::Colour statusColour (const MainComponent& main)
{
    return main.statusLabel.findColour (juce::Label::textColourId);
}

/** Gives the main component a client aimed at the host endpoint on loopback, as the
    connection start does, without the rest of the start's steps. */
RCClient& attachClient (MainComponent& main)
{
    // Replaces any remote the component had. The local address is the one the PIN and connection
    // records below are expected to carry as their IP.
    main.remote = std::make_unique<RemoteConnection>();
    main.remote->owner = &main.hostEvents;
    main.remote->client = std::make_shared<RCClient> (main.hostEvents);
    main.remote->client->localAddress = "127.0.0.1";
    // A failing openSender only records a test failure; the client is still returned.
    EXPECT_TRUE (main.remote->client->openSender ("127.0.0.1"));
    return *main.remote->client;
}
} // namespace

TEST (MainComponent, StartsOnTheConnectScreen)
{
    MainComponent main;

    EXPECT_EQ (main.getWidth(), 1200);
    EXPECT_EQ (main.getHeight(), 800);
    EXPECT_TRUE (main.connectPanel.isVisible());
    EXPECT_FALSE (main.show.isVisible());
    EXPECT_FALSE (main.pinOverlay.isVisible());
    EXPECT_TRUE (main.statusLabel.isVisible());
    EXPECT_EQ (main.statusLabel.getText(), "Status : No Connection");
    EXPECT_EQ (statusColour (main), statusGrey);
    // The 820 x 520 panel centred in 1200 x 800: (1200 - 820) / 2 = 190 and (800 - 520) / 2 = 140.
    EXPECT_EQ (main.connectPanel.getBounds(), juce::Rectangle<int> (190, 140, 820, 520));
    EXPECT_EQ (main.remote, nullptr);
}

TEST (MainComponent, LayoutKeepsThePanelWholeAndTheStatusStripAtTheBottom)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> panel, status, show;
    };

    // The panel keeps its size and stays centred even where it no longer fits: at 600 x 400 it
    // sits at (600 - 820) / 2 = -110, (400 - 520) / 2 = -60, and at 821 x 521 the half-pixel
    // rounds to 0. The status strip is the bottom 40 pixels and the show screen the rest; at a
    // height of 30 the strip takes it all and the show screen gets height 0. The PIN overlay
    // always covers the whole component.
    const Case cases[] = {
        { 1200, 800, { 190, 140, 820, 520 }, { 0, 760, 1200, 40 }, { 0, 0, 1200, 760 } },
        { 821, 521, { 0, 0, 820, 520 }, { 0, 481, 821, 40 }, { 0, 0, 821, 481 } },
        { 600, 400, { -110, -60, 820, 520 }, { 0, 360, 600, 40 }, { 0, 0, 600, 360 } },
        { 500, 30, { -160, -245, 820, 520 }, { 0, 0, 500, 30 }, { 0, 0, 500, 0 } },
        { 0, 0, { -410, -260, 820, 520 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    MainComponent main;

    for (auto& c : cases)
    {
        main.setSize (c.w, c.h);
        EXPECT_EQ (main.connectPanel.getBounds(), c.panel) << c.w << " x " << c.h;
        EXPECT_EQ (main.statusLabel.getBounds(), c.status) << c.w << " x " << c.h;
        EXPECT_EQ (main.show.getBounds(), c.show) << c.w << " x " << c.h;
        EXPECT_EQ (main.pinOverlay.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << c.w << " x " << c.h;
    }
}

TEST (MainComponent, KeysAreConsumedUnlessThePinOverlayIsShown)
{
    MainComponent main;
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    // Consumed while the overlay is hidden; with it shown, returning false leaves the key
    // unconsumed so it passes on to other listeners.
    EXPECT_TRUE (main.keyPressed (space, &main));
    main.pinOverlay.setVisible (true);
    EXPECT_FALSE (main.keyPressed (space, &main));
}

TEST (MainComponent, StatusGoesToTheLineAndTheShowHeader)
{
    MainComponent main;
    // The status line gets the text with a "Status : " prefix, the show header the bare text; both
    // take the same colour.
    main.setRemoteStatus ("Connected", juce::Colour (0xff22c55e));

    EXPECT_EQ (main.statusLabel.getText(), "Status : Connected");
    EXPECT_EQ (statusColour (main), juce::Colour (0xff22c55e));
    EXPECT_EQ (main.show.header.statusText, "Connected");
    EXPECT_EQ (main.show.header.statusColour, juce::Colour (0xff22c55e));
}

TEST (MainComponentPin, WrongLengthsAreRefusedLocally)
{
    REQUIRE_PRIVATE_NETWORK();
    HostEndpoint host;
    ASSERT_TRUE (host.isBound());

    MainComponent main;
    attachClient (main);

    // Lengths 3, 5, 0 and 1 are each refused with the error text, the status line keeps its text,
    // and the host receives nothing.
    for (auto* pin : { "123", "12345", "", "1" })
    {
        main.pinOverlay.errorLabel.setText ({}, juce::dontSendNotification);
        main.submitRemotePin (pin);
        EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "Enter a 4-digit PIN.") << pin;
    }

    EXPECT_EQ (main.statusLabel.getText(), "Status : No Connection");
    EXPECT_TRUE (host.staysQuiet (250));
}

TEST (MainComponentPin, FourCharactersWithoutAConnectionDoNothing)
{
    // No client is attached, so a PIN of the right length changes neither the status nor the error
    // text.
    MainComponent main;
    main.submitRemotePin ("1234");

    EXPECT_EQ (main.statusLabel.getText(), "Status : No Connection");
    EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "");
}

TEST (MainComponentPin, SendsThePinAtOnceAndAConnectionRequestLater)
{
    REQUIRE_PRIVATE_NETWORK();
    HostEndpoint host;
    ASSERT_TRUE (host.isBound());

    MainComponent main;
    attachClient (main);

    // The four characters pass the length check, but the record carries the trimmed "12", with IP
    // and Pin as its second and third properties.
    main.submitRemotePin (" 12 "); // four characters counted before trimming

    auto pin = host.receiveRecord();
    ASSERT_TRUE (pin.isValid());
    EXPECT_EQ (MessageRecord::integer (pin, "RCType"), 15);
    EXPECT_EQ (MessageRecord::text (pin, "IP"), "127.0.0.1");
    EXPECT_EQ (MessageRecord::text (pin, "Pin"), "12");
    EXPECT_EQ (pin.getPropertyName (1).toString(), "IP");
    EXPECT_EQ (pin.getPropertyName (2).toString(), "Pin");
    EXPECT_EQ (main.statusLabel.getText(), "Status : Verifying PIN...");
    EXPECT_EQ (statusColour (main), juce::Colour (0xffa1a1aa));

    // The request waits for the client's next tick.
    EXPECT_TRUE (host.staysQuiet (50));

    juce::ValueTree request;
    // The client's tick is driven by hand until a record arrives, which must be the connection
    // request (RCType 1).
    ASSERT_TRUE (MessageLoop::runUntil (
        [&]
        {
            main.getClient()->timerCallback(); // the client's tick, which the test gives
            request = host.receiveRecord (0);
            return request.isValid();
        }));
    EXPECT_EQ (MessageRecord::integer (request, "RCType"), 1);
    EXPECT_EQ (MessageRecord::text (request, "IP"), "127.0.0.1");
}

TEST (MainComponentPin, ClosingWithinTheDelaySendsNoSecondMessage)
{
    REQUIRE_PRIVATE_NETWORK();
    HostEndpoint host;
    ASSERT_TRUE (host.isBound());

    {
        // The component is destroyed straight after the PIN is sent, inside the delay before the
        // connection request.
        MainComponent main;
        attachClient (main);
        main.submitRemotePin ("1234");
    }

    ASSERT_TRUE (host.receiveRecord().isValid()); // the PIN itself
    // Running the loop for 400 ms gives any pending request time to go out; none does.
    MessageLoop::runFor (std::chrono::milliseconds (400));
    EXPECT_TRUE (host.staysQuiet (50));
}

TEST (MainComponentPoll, ReportsTheClientStateAndBringsUpTheShowScreen)
{
    MainComponent main;
    auto& client = attachClient (main);
    main.show.state.showId = 12;
    // The poll timer is started by hand; each connection state below is set by casting its number.
    main.startTimer (MainComponent::statusPollTimer, MainComponent::statusPollInterval);

    client.connection.state = (ConnectionMachine::State) 1;
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return main.statusLabel.getText() == "Status : Waiting for Show Session Load"; },
            std::chrono::milliseconds (1500)));
    EXPECT_EQ (statusColour (main), juce::Colour (0xff22c55e));
    // Reporting state 1 also resets the show's id from 12 to -1.
    EXPECT_EQ (main.show.state.showId, -1);

    client.connection.state = (ConnectionMachine::State) 0;
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return main.statusLabel.getText() == "Status : Host not found - retrying"; },
            std::chrono::milliseconds (1500)));
    EXPECT_EQ (statusColour (main), juce::Colour (0xffff0000));

    client.connection.state = (ConnectionMachine::State) 2;
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return main.show.isVisible(); }, std::chrono::milliseconds (1500)));
    EXPECT_FALSE (main.connectPanel.isVisible());
    EXPECT_FALSE (main.statusLabel.isVisible());
    // Bringing up the show screen hides the connect panel and the status line but leaves polling
    // running.
    EXPECT_TRUE (main.isTimerRunning (MainComponent::statusPollTimer));
}

TEST (MainComponentDisconnect, DropsTheConnectionAndResetsTheTextsButNotTheScreen)
{
    MainComponent main;
    attachClient (main);
    main.startTimer (MainComponent::statusPollTimer, MainComponent::statusPollInterval);
    main.connectPanel.setVisible (false);
    main.show.setVisible (true);
    main.pinOverlay.setVisible (true);
    main.show.state.connectAddress = "10.0.0.9";
    main.show.state.connectName = "Stage";
    main.show.state.hostName = "Stage Mac";
    main.show.state.showName = "Gala";
    main.show.setLatency (12);
    main.setRemoteStatus ("Connected", juce::Colour (0xff22c55e));

    // Disconnecting drops the remote and stops polling, hides the PIN overlay and clears the
    // texts, but the show screen stays up with the connect panel hidden.
    main.disconnectRemote();

    EXPECT_EQ (main.remote, nullptr);
    EXPECT_FALSE (main.isTimerRunning (MainComponent::statusPollTimer));
    EXPECT_FALSE (main.pinOverlay.isVisible());
    EXPECT_TRUE (main.show.isVisible());
    EXPECT_FALSE (main.connectPanel.isVisible());
    EXPECT_TRUE (main.show.state.connectAddress.isEmpty() && main.show.state.connectName.isEmpty());
    EXPECT_TRUE (main.show.state.hostName.isEmpty() && main.show.state.showName.isEmpty());
    EXPECT_EQ (main.show.header.statusText, "No connection");
    EXPECT_EQ (main.show.header.statusColour, juce::Colour (0xffa1a1aa));
    EXPECT_EQ (main.show.header.latencyLabel.getText(), "-- ms");
    EXPECT_EQ (main.statusLabel.getText(), "Status : No Connection");
    EXPECT_EQ (statusColour (main), statusGrey);
}

TEST (MainWindow, FixedSizeCentredAndNotResizable)
{
    // The window is built directly; its content component holds the MainComponent as its only
    // child, and it is expected centred on the primary display's user area.
    QUENTARORemoteApplication::MainWindow window ("QUENTARO Remote");

    EXPECT_EQ (window.getName(), "QUENTARO Remote");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsResizable, 0);
    EXPECT_EQ (window.getContentComponent()->getWidth(), 1200);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 800);
    ASSERT_EQ (window.getContentComponent()->getNumChildComponents(), 1);
    EXPECT_NE (dynamic_cast<MainComponent*> (window.getContentComponent()->getChildComponent (0)), nullptr);

    auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window.getScreenBounds().getCentre(), screen.getCentre());
}
