#pragma once

#include "panels/PanelCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The show screen's row of transport buttons: play, pause, stop, choose the previous or next
    cue as the next one, play the previous or next cue. Each click is a command for the show view
    (PanelCommands), which sends it only while no demo runs, a client is live and a show is loaded.
    A button shows a press only when the press would be taken: a second Play Next within the
    commands' spacing, or any press while nothing may go to the host, never looks taken.

    Message thread only.
*/
class RemoteControlPanel : public juce::Component,
                           private juce::Timer
{
public:
    /** A large button drawn as a rounded card that turns green while held down, when its
        press would be taken (takesPress, when set). */
    class TouchButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        static juce::Colour bodyColour (bool highlighted, bool down);

        std::function<bool()> takesPress;

        /** Shown pressed by flash: a command that was given. */
        bool flashed = false;
    };

    using Command = PanelCommands::Command;

    explicit RemoteControlPanel (PanelCommands& commands);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numButtons = (int) PanelCommands::commands.size();

    /** Shows a command's button pressed for a moment (flashMs): what a pedal gave, so the
        operator sees that the pedal worked. Nothing for none. */
    void flash (Command command);

    static constexpr int flashMs = 250;

    /** The bounds of the buttons, in the order of PanelCommands::commands (Play, Pause, Stop,
        Select Prev, Select Next, Play Prev, Play Next), for a panel of the given size. */
    static std::array<juce::Rectangle<int>, numButtons> buttonBounds (int width, int height);

private:
    PanelCommands& commands;

public:
    TouchButton playButton { PanelCommands::nameOf (Command::play) };
    TouchButton pauseButton { PanelCommands::nameOf (Command::pause) };
    TouchButton stopButton { PanelCommands::nameOf (Command::stop) };
    TouchButton selectPrevButton { PanelCommands::nameOf (Command::selectPrev) };
    TouchButton selectNextButton { PanelCommands::nameOf (Command::selectNext) };
    TouchButton playPrevButton { PanelCommands::nameOf (Command::playPrev) };
    TouchButton playNextButton { PanelCommands::nameOf (Command::playNext) };

private:
    /** The buttons in the order of PanelCommands::commands. */
    std::array<TouchButton*, numButtons> buttonsInOrder();
    void timerCallback() override;

    TouchButton* flashing = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteControlPanel)
};
