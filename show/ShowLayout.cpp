/*
 * Splits the show screen into rectangles and eases the hot-cue panel in. computeLayout cuts within
 * a 10 px margin: tabs off the bottom, header and cards off the top, then from the bottom the
 * control panel, the panel's slot and the transport, leaving the rest to the web view.
 * animationStep is called repeatedly until it returns false.
 */
#include "show/ShowLayout.h"

ShowLayout::Layout ShowLayout::computeLayout (int width, int height, int slotHeight, int slideOffset)
{
    Layout layout;
    auto area = juce::Rectangle<int> (10, 10, juce::jmax (0, width - 20), juce::jmax (0, height - 20));
    const auto w = area.getWidth();

    auto footer = area.removeFromBottom (44);
    layout.showTab = footer.removeFromLeft ((w - 4) / 2);
    footer.removeFromLeft (4);
    layout.midiTab = footer;
    area.removeFromBottom (8);

    auto header = area.removeFromTop (24);
    layout.disconnect = header.removeFromRight (76);
    header.removeFromRight (6);
    layout.latency = header.removeFromRight (56);
    header.removeFromRight (6);
    layout.header = header;
    area.removeFromTop (6);

    auto cards = area.removeFromTop (44);
    // For width 800 the inner width is 780, so two cards are 254 wide and the next-cue card takes
    // the remaining 256.
    const auto cardWidth = (w - 16) / 3;
    layout.showCard = cards.removeFromLeft (cardWidth);
    cards.removeFromLeft (8);
    layout.nowPlayingCard = cards.removeFromLeft (cardWidth);
    cards.removeFromLeft (8);
    layout.nextCueCard = cards;
    area.removeFromTop (8);

    layout.contentHeight = area.getHeight();

    layout.controlPanel = area.removeFromBottom (80);
    area.removeFromBottom (6);

    if (slotHeight > 0)
    {
        // A positive offset shifts the panel down from its slot.
        layout.hotCuePanel = area.removeFromBottom (slotHeight).translated (0, slideOffset);
        area.removeFromBottom (6);
    }

    auto transport = area.removeFromBottom (32);
    // The slider is the width less 120, at least 240 but never beyond the whole width: 780 gives
    // 660.
    layout.slider = transport.removeFromLeft (juce::jmin (w, juce::jmax (240, w - 120)));
    transport.removeFromLeft (12);
    layout.time = transport;
    area.removeFromBottom (6);
    layout.webView = area;
    return layout;
}

int ShowLayout::midiPanelTarget (int contentAreaHeight)
{
    // 530 gives 160; under 430 the floor of 120 holds.
    return juce::jmax (120, juce::roundToInt ((float) (contentAreaHeight - 130) * 0.4f));
}

bool ShowLayout::animationStep (int& height, int target, int& slideOffset, bool midiShown)
{
    bool heightMoving = false;

    if (height != target)
    {
        const auto d = target - height;
        const auto step = (int) ((float) d * 0.22f);

        // The cast truncates toward zero, so step is 0 once the gap is 4 or less and the height
        // snaps. From 0 to 160 it goes 35, then 62.
        if (std::abs (d) < 3 || step == 0)
        {
            height = target;
        }
        else
        {
            height += step;
            heightMoving = true;
        }
    }

    if (midiShown && slideOffset > 0)
    {
        const auto step = (int) ((float) -slideOffset * 0.22f);
        const auto next = slideOffset + step;
        // Without MIDI shown the offset is left as it is and does not count as moving.
        slideOffset = (next >= 3 && step != 0) ? next : 0;
        return heightMoving || slideOffset > 0;
    }

    return heightMoving;
}
