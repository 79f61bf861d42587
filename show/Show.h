#pragma once

#include "lookandfeel/Palette.h"
#include "panels/RemoteControlPanel.h"
#include "panels/RemoteMidiHotCuePanel.h"
#include "show/PageFunctions.h"
#include "show/ShowCommands.h"
#include "show/ShowHeader.h"
#include "show/ShowLayout.h"
#include "show/ShowPage.h"
#include "show/ShowState.h"
#include "show/StageFacts.h"
#include "show/StatusCard.h"

#include <juce_gui_extra/juce_gui_extra.h>

/**
    The show screen and the owner of the show state: the header (ShowHeader); the Show, Now
    Playing and Next Cue cards; the page (ShowPage); the transport row; the MIDI hot-cue panel
    sliding in above the transport buttons; and the Show and MIDI tabs. Every command given on
    it goes through its ShowCommands; the demo is DemoShow's.

    Message thread only.
*/
class Show : public juce::Component,
             private juce::Timer
{
public:
    using Song = ShowState::Song;

    /** clientSource gives the client of the current connection, or null. */
    explicit Show (ShowCommands::ClientSource clientSource);
    ~Show() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    /** While something is drawn over the show view (the PIN overlay), the page's own native
        window, which would stay in front of it, is moved out of sight like a hidden view's. */
    void setPageCovered (bool covered);

    //==============================================================================
    // The host's show
    void setHostName (const juce::String& name);

    /** The host announced itself: its cue state is awaited (ShowState::announced). */
    void hostAnnounced();
    void setShowName (const juce::String& name);
    void loadShow (int newShowId, const juce::String& newShowName, std::vector<Song> newSongs);

    /** The host's cue state: cards, the page's rows, the scroll and the next cue's title. */
    void applyCueState (int current, int next);

    /** Shows a next cue: card, page and scroll. */
    void setNextCue (int cue);

    /** Scrolls the page's row of a cue into view (nothing for a negative cue or without a page). */
    void scrollToCueRow (int cue);

    //==============================================================================
    // What lets the operator trust the screen
    /** The operator's choice of next cue went to the host: the card's title says so until the
        host's cue state names it (NextCueConfirmation). */
    void nextCueSent (int cue);

    /** A command whose effect the host's state shows went to the host: the Now Playing card's
        title says "not confirmed by host" when the state does not show it in time
        (CommandConfirmation). */
    void commandSent (CommandConfirmation::Command command, int cue = -1);

    /** The host's transport arrived (what moves or stands still confirms Play, Pause and Stop;
        the stage view's time left and motion). */
    void transportArrived (int maxPosition, int position, const juce::String& time);

    /** The client's tick while connected: the time of the steady clock the client goes by, and
        how long the host has been silent (no record of any kind). From silenceShownAfterMs on
        (long enough for several of the client's quick pings to go unanswered),
        the latency text reads "No reply for N s" in amber and the cards and the page are
        dimmed; 0 (a record arrived) brings the screen back at once. */
    /** Returns how long until it next needs one: the silence sign's next count, a confirmation's
        time-out; none when nothing waits. */
    std::optional<juce::uint32> hostTick (juce::uint32 nowMs, juce::uint32 silentMs);
    void setHostSilence (juce::uint32 silentMs);

    static constexpr juce::uint32 silenceShownAfterMs = 2500;
    static constexpr float dimmedAlpha = 0.4f;

    //==============================================================================
    /** The window is drawn at a scale of its own: the page zooms itself to match (its width in
        CSS pixels made the page area's logical width). */
    void matchPageToWindowScale();

    /** Shows a status in the header. */
    void setStatus (const juce::String& text, juce::Colour colour) { header.setStatus (text, colour); }
    void setLatency (int milliseconds);
    void setPingLoss (int percent) { header.setPingLoss (percent); }

    /** The show view's part of a disconnect by the host. */
    void resetSession();

    /** The cards show "-", the time and the slider zero. */
    void clearDisplay();

    void setControlsEnabled (bool enabled);

    //==============================================================================
    // The demo show (DemoShow)
    void startDemo();
    void exitDemo();

    //==============================================================================
    void showMidiTab();
    void showShowTab();
    void updateTabButtons();

    void stopAnimation() { stopTimer(); }
    bool isAnimating() const { return isTimerRunning(); }
    void destroyWebView() { page.destroy(); }

    /** The page bridge, or null while the show view has no page to talk to. */
    WebBridge* getWebBrowser() noexcept { return page.bridge.isAttached() ? &page.bridge : nullptr; }
    WebBridge& getBridge() noexcept { return page.bridge; }

    /** True when a command may go to the host: no demo, a live client and a loaded show. */
    bool messageGateOpen() const { return commands.gateOpen(); }

    /** The page's native functions, registered in this order (PageFunctions). */
    juce::WebBrowserComponent::Options withNativeFunctions (juce::WebBrowserComponent::Options options);

    /** Called when the page hands the keyboard back ("keyboardGrab"), with the key it caught
        before that, if any (PageFunctions). */
    PageFunctions::KeyboardGrab onKeyboardGrab;

    /** Called whenever what the stage view shows may have changed (a song, the transport, the
        host's silence, a new session), in the same turn of the message loop. */
    std::function<void()> onStageChanged;

    /** The stage view's facts now, and how long until they change without a record (a playing
        transport that stops moving), if they can. */
    StageFacts stageFacts (StageFacts::Thresholds thresholds) const;
    std::optional<juce::uint32> stageChangesInMs() const { return state.transport.stillInMs (clockNow()); }

    /** Called when the operator leaves the show screen with Disconnect or Exit Demo, after the
        view has let go of the demo. */
    std::function<void (bool wasDemo)> onDisconnectClicked;

    //==============================================================================
    ShowState state;
    ShowCommands commands;
    ShowHeader header { state };
    ShowPage page;
    RemoteControlPanel controlPanel { commands };
    RemoteMidiHotCuePanel hotCuePanel { commands };
    juce::Slider positionSlider;
    juce::Label timeLabel;

    juce::TextButton showTabButton { "Show" };
    juce::TextButton midiTabButton { "MIDI" };
    RemoteUI::StatusCard showCard { "Show", Palette::accentGreen };
    RemoteUI::StatusCard nowPlayingCard { "Now Playing", Palette::sky };
    RemoteUI::StatusCard nextCueCard { "Next Cue", Palette::amber };

    bool midiPanelShown = false;
    int panelHeight = 0;
    int panelTargetHeight = 0;
    int panelSlideOffset = 0;
    int contentHeight = 0;

private:
    void timerCallback() override;
    void placePage();
    void updateCardTitles (juce::uint32 nowMs);
    juce::uint32 clockNow() const;
    std::optional<juce::uint32> nextTickInMs (juce::uint32 nowMs, juce::uint32 silentMs) const;

    /** Asks the client's tick to come within this time at the latest (a time-out started). */
    void wakeClientWithin (juce::uint32 ms);
    void stageChanged();

    ShowCommands::ClientSource getClient;
    bool pageCovered = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Show)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Show)
};
