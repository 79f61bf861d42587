#pragma once

#include "show/StageFacts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The stage view: the facts performers need, as large as its window allows. The time left is
    the largest text, the song next, then the next song, the song's place and whether the host
    plays; a silent host dims it all under a banner. It paints only when its facts change.
    Message thread only.
*/
class StageView : public juce::Component
{
public:
    StageView();

    void paint (juce::Graphics& g) override;

    /** Shows the facts; repaints only when they differ from those shown. */
    void setFacts (const StageFacts& facts);
    const StageFacts& getFacts() const noexcept { return facts; }

    /** Where each text goes and how tall its letters are, for a view of the given size: the
        time left at least a fifth of the height, no text smaller than a sixteenth. */
    struct Layout
    {
        juce::Rectangle<int> place, motion, song, timeLeft, next, banner;
        float placeHeight = 0, songHeight = 0, timeHeight = 0, nextHeight = 0, bannerHeight = 0;
    };

    static Layout computeLayout (int width, int height);

    /** What must be painted again when the facts shown change: the boxes of the texts that
        changed (the time's for its colour too), or the whole view when the dimming or the banner
        changes. Only a box is sent to the screen, not the whole window, as the time counts. */
    static juce::RectangleList<int> changedAreas (const StageFacts& before, const StageFacts& after,
        const Layout& layout, juce::Rectangle<int> whole);

    /** The time's colour for its urgency: white, amber, red. */
    static juce::Colour timeColour (StageFacts::Urgency urgency);

    static constexpr float dimmedAlpha = 0.35f;

private:
    StageFacts facts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
