#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything on the show screen goes, and the MIDI panel's slide. Plain logic. */
struct ShowLayout
{
    struct Layout
    {
        juce::Rectangle<int> showTab, midiTab, header, latency, disconnect;
        juce::Rectangle<int> showCard, nowPlayingCard, nextCueCard;
        juce::Rectangle<int> controlPanel, hotCuePanel, slider, time, webView;
        int contentHeight = 0;
    };

    /** Where everything goes for a size and the hot-cue panel's current slot. */
    static Layout computeLayout (int width, int height, int panelHeight, int panelSlideOffset);

    /** One 16 ms step of the hot-cue panel's slide; returns whether anything still moves. */
    static bool animationStep (int& height, int target, int& slideOffset, bool midiShown);

    /** The hot-cue panel's height when the MIDI tab opens over a content area. */
    static int midiPanelTarget (int contentHeight);
};
