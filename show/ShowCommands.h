#pragma once

#include "panels/PanelCommands.h"
#include "protocol/RCClient.h"

#include <functional>

class Show;

/**
    Every command the operator gives on the show screen, from the control panel, the hot-cue
    panel, the keys, the page and the position slider: one place for what each does on the
    screen and what it sends, and for the gate it passes.

    Two gates: commands from the screen's controls and the page go to the host only while no
    demo runs, a client is live and a show is loaded; keys need a client and the show screen.
    A press of one of the seven that is dropped (by a gate, or as too soon after the last Play
    Next or Play Prev) is told to onIgnored, so that the screen can say so.

    Message thread only.
*/
class ShowCommands : public PanelCommands
{
public:
    /** The client of the current connection, or null. */
    using ClientSource = std::function<RCClient*()>;

    enum class Gate
    {
        controls, // the panels, the slider and the page
        keys
    };

    /** The control panel's seven commands, which keys and pedals give too. */
    using Command = PanelCommands::Command;

    /** Why a press was dropped. */
    enum class Ignored
    {
        none,
        tooSoon,      // a second Play Next or Play Prev within minimumSpacingMs
        notConnected, // no live client (keys: or the show screen is not up)
        noShow,       // the host has no show loaded
        demo
    };

    ShowCommands (Show& show, ClientSource clientSource);

    /** Gives one of the seven through the gate (none does nothing). Returns whether it went to
        the host; a dropped one is told to onIgnored. */
    bool perform (Command command, Gate gate);

    /** Why a press of the command through the gate would be dropped now, none when it would
        go out (or do nothing at all: no cue to move to). Changes nothing. */
    Ignored whyNot (Command command, Gate gate) const;

    bool wouldTake (Command command) const override { return whyNot (command, Gate::controls) == Ignored::none; }

    /** A press was dropped: what the operator is to read ("Play Next ignored: pressed again
        within 0.4 s"). Empty for none. */
    static juce::String ignoredText (Command command, Ignored why);

    /** Told of each dropped press. */
    std::function<void (Command, Ignored)> onIgnored;

    /** The client when a command through this gate may go to the host, null otherwise. */
    RCClient* clientFor (Gate gate) const;

    /** True when a command from the controls may go to the host (no demo, a live client and a
        loaded show). */
    bool gateOpen() const { return clientFor (Gate::controls) != nullptr; }

    //==============================================================================
    // PanelCommands, through the controls' gate
    void play() override { perform (Command::play, Gate::controls); }
    void pause() override { perform (Command::pause, Gate::controls); }
    void stop() override { perform (Command::stop, Gate::controls); }
    void selectPrev() override { perform (Command::selectPrev, Gate::controls); }
    void selectNext() override { perform (Command::selectNext, Gate::controls); }
    void playPrev() override { perform (Command::playPrev, Gate::controls); }
    void playNext() override { perform (Command::playNext, Gate::controls); }
    void fireHotCue (const juce::String& cueName) override;

    /** When the last command of one kind went out, and whether the next may go: not within
        minimumSpacingMs of it. A dropped one does not move the window. Plain logic. */
    struct Spacing
    {
        bool allows (juce::uint32 nowMs);
        bool wouldAllow (juce::uint32 nowMs) const;

        bool sentAny = false;
        juce::uint32 lastSentMs = 0;
    };

    static constexpr juce::uint32 minimumSpacingMs = 400;

    //==============================================================================
    // The page's and the slider's
    /** The page chose a next cue: the screen shows it whatever the gate, the host hears of it
        through the gate. */
    void chooseNextCue (int cue);
    void fireCue (int cue);
    void fireMarker (int songCue, int markerNumber);
    void setMarkerLoop (int songCue, int markerNumber, int enabled);
    void sendPosition (double position);
    void setPositionDragging (bool dragging);

private:
    Ignored gateRefusal (Gate gate) const;
    const Spacing* spacingFor (Command command) const;
    void give (Command command, RCClient& client);

    /** Select Prev and Select Next move the next cue on the screen at once (card, page and
        scroll) and tell the host; its cue state confirms it later. The cue they move to, -1
        when there is none. */
    int selectionTarget (Command command) const;

    void sendRecord (const juce::ValueTree& record);

    Show& show;
    ClientSource getClient;
    Spacing playPrevSpacing, playNextSpacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowCommands)
};
