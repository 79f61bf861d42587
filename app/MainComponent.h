#pragma once

#include "app/FootControllers.h"
#include "app/HostEvents.h"
#include "app/LastConnection.h"
#include "app/ResumeNotice.h"
#include "app/ScreenAwake.h"
#include "app/StageShare.h"
#include "app/StageViewWindow.h"
#include "discovery/RemoteConnectPanel.h"
#include "discovery/RemotePinOverlay.h"
#include "lookandfeel/MyLookAndFeel.h"
#include "protocol/RemoteConnection.h"
#include "show/Show.h"
#include "show/ShowKeys.h"

/**
    The root of everything inside the main window: the three screens, the connection, the
    look and feel and the status line. Message thread only.
*/
class MainComponent : public juce::Component,
                      public juce::MultiTimer,
                      public juce::KeyListener
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void timerCallback (int timerID) override;

    /** Shows a status: the show view's header gets the text alone, the status line
        "Status : " followed by the text. */
    void setRemoteStatus (const juce::String& text, juce::Colour colour);

    /** Shows one of the connection's statuses (StatusMessages). */
    void setRemoteStatus (ConnectionStatus status);

    /** Connects to a host (the connect panel's choice): a new client through the connection
        start, the host shown in the header, "Connecting..." and the status poll. */
    void connectToHost (const juce::String& ipAddress, const juce::String& hostName);

    /** Ends the connection without changing the screen. */
    void disconnectRemote();

    /** Connects again to a connection that did not end last time, as the connect panel would,
        with a notice on the connect screen for its first seconds (Cancel ends it). */
    void resumeConnection (const LastConnection& connection);

    /** The connection ended as the operator or the host meant it to: the next start does not
        resume it. */
    void forgetConnection();

    /** Keeps the connection in use (where, and the PIN the host took) for the next start,
        written only when that changed. */
    void rememberConnection();

    /** Sends the PIN the operator entered, followed 150 ms later by a connection request. */
    void submitRemotePin (const juce::String& pin);

    /** Leaves any connection and shows the built-in demo show. */
    void startDemo();

    /** The window is drawn at a scale of its own: the page zooms itself to match it. */
    void matchPageToWindowScale() { show.matchPageToWindowScale(); }

    /** F11 asks the window to go to full screen or back. */
    std::function<void()> onToggleFullScreen;

    /** The connect screen (connect panel and status line) in front, the show view hidden. */
    void showConnectScreen();

    /** The status poll runs (again): until the show screen is up with the host answering. */
    void pollStatus();

    /** Opens the stage view's window, or closes it when it is open (the Stage View button, V). */
    void toggleStageView();
    StageViewWindow* getStageView() const noexcept { return stageView.get(); }

    /** The stage view's thresholds changed (the Controls overlay): kept, and shown. */
    void setStageThresholds (StageFacts::Thresholds thresholds);
    StageFacts::Thresholds getStageThresholds() const noexcept { return stageSettings.thresholds; }

    /** Shares the stage view on the network, or stops (the Controls overlay's switch,
        --share-stage-view): kept for the next start. */
    void setStageSharing (bool on);

    /** The client of the current connection, or null. */
    RCClient* getClient() const noexcept { return remote != nullptr ? remote->client.get() : nullptr; }

    static constexpr int statusPollTimer = 2;
    static constexpr int statusPollInterval = 500;

    Show show { [this] { return getClient(); } };
    RemoteConnectPanel connectPanel;
    RemotePinOverlay pinOverlay;
    HostEvents hostEvents { *this };
    std::unique_ptr<RemoteConnection> remote;
    juce::String hostAddress;

    /** Held from a connection's start (or the demo's) until it ends: the screen never blanks
        while the operator watches a show. */
    ScreenAwake screenAwake;

    ResumeNotice resumeNotice;
    juce::TextButton stageViewButton { "Stage View" };

    /** The pedals, the Controls button and its overlay: made last, so that they lie over
        the screens. */
    std::unique_ptr<FootControllers> footControllers;

    /** The show screen (the show view) in front; what the host said before it was up is
        applied as it appears (HostEvents). */
    void showShowScreen();

private:
    void handleKey (int keyCode, bool isNew);
    void pageKeyboardGrab (const juce::String& pageKeyCode, bool repeat);
    void followMovedHost (RCClient& client);

    std::optional<LastConnection> remembered; // what the file holds

    void keepStageSettings();
    void followStageSharing();
    void showStageSharing (const juce::String& problem = {});

    StageViewSettings stageSettings;
    std::unique_ptr<StageViewWindow> stageView;
    std::unique_ptr<StageShare> stageShare;

    MyLookAndFeel lookAndFeel;
    ShowKeys keys { [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); } };

public:
    juce::Label statusLabel;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
