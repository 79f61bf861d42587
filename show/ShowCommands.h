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
    enum class Command
    {
        none,
        play,
        pause,
        stop,
        selectPrev,
        selectNext,
        playPrev,
        playNext
    };

    ShowCommands (Show& show, ClientSource clientSource);

    /** Gives one of the seven through the gate (none does nothing). */
    void perform (Command command, Gate gate);

    /** The client when a command through this gate may go to the host, null otherwise. */
    RCClient* clientFor (Gate gate) const;

    /** True when a command from the controls may go to the host (no demo, a live client and a
        loaded show). */
    bool gateOpen() const { return clientFor (Gate::controls) != nullptr; }

    //==============================================================================
    // PanelCommands, through the controls' gate
    void play() override { play (Gate::controls); }
    void pause() override { pause (Gate::controls); }
    void stop() override { stop (Gate::controls); }
    void selectPrev() override { selectPrev (Gate::controls); }
    void selectNext() override { selectNext (Gate::controls); }
    void playPrev() override { playPrev (Gate::controls); }
    void playNext() override { playNext (Gate::controls); }
    void fireHotCue (const juce::String& cueName) override;

    void play (Gate gate);
    void pause (Gate gate);
    void stop (Gate gate);

    /** Select Prev and Select Next move the next cue on the screen at once (card, page and
        scroll) and tell the host; its cue state confirms it later. */
    void selectPrev (Gate gate);
    void selectNext (Gate gate);

    /** Play Prev and Play Next leave the cues to the host's answer: they only bring the row
        that is about to play into view, and send the command even when there is no such row.
        Each goes out at most once in minimumSpacingMs, whatever gave it: a bouncing pedal or a
        double click would otherwise skip a song. */
    void playPrev (Gate gate);
    void playNext (Gate gate);

    /** When the last command of one kind went out, and whether the next may go: not within
        minimumSpacingMs of it. A dropped one does not move the window. Plain logic. */
    struct Spacing
    {
        bool allows (juce::uint32 nowMs);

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
    void sendRecord (const juce::ValueTree& record);
    void moveNextCue (Gate gate, int cue);

    Show& show;
    ClientSource getClient;
    Spacing playPrevSpacing, playNextSpacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowCommands)
};
