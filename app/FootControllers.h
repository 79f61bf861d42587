#pragma once

#include "app/ControlsOverlay.h"
#include "pedals/MidiInputs.h"
#include "pedals/PedalMappings.h"
#include "show/Show.h"

/**
    Foot controllers in the main window: every MIDI input, which pedal gives which command (kept
    in the data folder), the Controls button at the bottom right of either screen and its
    overlay, where pedals are learned from their next press. A mapped press gives its command as
    the control panel's button would, and that button lights for a moment. Message thread only.
*/
class FootControllers
{
public:
    /** Puts the button and the overlay on the window's root; the show gets the commands. */
    FootControllers (juce::Component& root, Show& show);

    /** The button in the bottom strip (strip px high), the overlay over the whole window. */
    void layOut (int width, int height, int strip);

    void showOverlay (bool shouldShow);
    bool isOverlayShown() const { return overlay.isVisible(); }

    /** Whether something else covers the page (the PIN card): the page stays covered after
        the overlay goes. */
    std::function<bool()> isPageCoveredElsewhere;

    PedalMappings pedals;
    MidiInputs midiInputs;
    ControlsOverlay overlay;
    juce::TextButton button { "Controls" };

private:
    void pressed (const MidiTrigger& press);
    void refresh();
    void save();

    Show& show;
    PanelCommands::Command learning = PanelCommands::Command::none;
    juce::String lastMessage, saveProblem, autostartProblem;

    JUCE_DECLARE_NON_COPYABLE (FootControllers)
};
