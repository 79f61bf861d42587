#pragma once

#include "panels/PanelCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The show screen's row of transport buttons: play, pause, stop, choose the previous or next
    cue as the next one, play the previous or next cue. Each click is a command for the show view
    (PanelCommands), which sends it only while no demo runs, a client is live and a show is loaded.

    Message thread only.
*/
class RemoteControlPanel : public juce::Component,
                           private juce::Timer
{
public:
    /** A large button drawn as a rounded card that turns green while held down. */
    class TouchButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        static juce::Colour bodyColour (bool highlighted, bool down);
    };

    explicit RemoteControlPanel (PanelCommands& commands);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numButtons = 7;

    /** Shows a button pressed for a moment (flashMs): what a pedal gave, so the operator sees
        that the pedal worked. Its index in the order of buttonBounds. */
    void flash (int buttonIndex);

    static constexpr int flashMs = 250;

    /** The bounds of the buttons, in the order Play, Pause, Stop, Select Prev, Select Next,
        Play Prev, Play Next, for a panel of the given size. */
    static std::array<juce::Rectangle<int>, numButtons> buttonBounds (int width, int height);

private:
    PanelCommands& commands;

public:
    TouchButton playButton { "Play" };
    TouchButton pauseButton { "Pause" };
    TouchButton stopButton { "Stop" };
    TouchButton selectPrevButton { "Select Prev" };
    TouchButton selectNextButton { "Select Next" };
    TouchButton playPrevButton { "Play Prev" };
    TouchButton playNextButton { "Play Next" };

private:
    std::array<TouchButton*, numButtons> buttonsInOrder();
    void timerCallback() override;

    TouchButton* flashing = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteControlPanel)
};
