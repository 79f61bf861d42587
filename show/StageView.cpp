/*
 * Paints the StageFacts it holds into bands from computeLayout, and on setFacts repaints only the
 * boxes that changedAreas finds different. Both paint and setFacts compute the layout for the
 * current size, so they agree on every box. The text bands are sized by the height alone; the
 * width only splits the top line and spans the banner. Dimmed facts are drawn through a
 * transparency layer and then covered at the bottom by the banner.
 */
#include "show/StageView.h"

#include "lookandfeel/EmbeddedFonts.h"
#include "lookandfeel/Palette.h"

StageView::StageView()
{
    setOpaque (true);
    // An empty view already reads "-" where facts without a show or transport would.
    facts.song = facts.timeLeft = "-";
    facts.next = "Next: -";
}

void StageView::setFacts (const StageFacts& newFacts)
{
    if (newFacts == facts)
        return;

    // The areas are taken from the old and new facts before facts is replaced, using the layout
    // for the current size.
    const auto areas = changedAreas (facts, newFacts, computeLayout (getWidth(), getHeight()), getLocalBounds());
    facts = newFacts;

    for (auto& area : areas)
        repaint (area);
}

juce::RectangleList<int> StageView::changedAreas (const StageFacts& before, const StageFacts& after,
    const Layout& layout, juce::Rectangle<int> whole)
{
    // Dimming changes the alpha of every text and the banner spans the full width, so the whole
    // view is repainted.
    if (before.dimmed != after.dimmed || before.banner != after.banner)
        return whole;

    juce::RectangleList<int> areas;
    const auto add = [&areas] (bool changed, juce::Rectangle<int> box)
    {
        if (changed)
            areas.add (box);
    };

    add (before.place != after.place, layout.place);
    add (before.motion != after.motion, layout.motion);
    add (before.song != after.song, layout.song);
    // The time box is repainted on a change of colour alone.
    add (before.timeLeft != after.timeLeft || before.urgency != after.urgency, layout.timeLeft);
    add (before.next != after.next, layout.next);
    return areas;
}

juce::Colour StageView::timeColour (StageFacts::Urgency urgency)
{
    switch (urgency)
    {
        case StageFacts::Urgency::warning: return Palette::amber;
        case StageFacts::Urgency::danger: return Palette::errorRed;
        case StageFacts::Urgency::normal: break;
    }

    return Palette::primaryText;
}

StageView::Layout StageView::computeLayout (int width, int height)
{
    Layout layout;
    const auto h = (float) height;
    // The margin is a 24th of the height on every side; at 480 px high it is 20, the place letters
    // are 30 px and their box 39 px.
    auto area = juce::Rectangle<int> (width, height).reduced (juce::roundToInt (h / 24.0f));

    // From the top: the place and the motion on one line, the song, the time left, the next song.
    layout.placeHeight = h / 16.0f;
    layout.songHeight = h / 8.0f;
    layout.timeHeight = h * 0.3f;
    layout.nextHeight = h / 11.0f;
    layout.bannerHeight = h / 14.0f;

    // Each line's box is 1.3 times its letter height, taken from the top of what is left; a gap of
    // a 30th of the height follows the top line.
    const auto line = [&area] (float letters) { return area.removeFromTop (juce::roundToInt (letters * 1.3f)); };

    auto top = line (layout.placeHeight);
    layout.place = top.removeFromLeft (top.getWidth() / 2);
    layout.motion = top;
    area.removeFromTop (juce::roundToInt (h / 30.0f));
    layout.song = line (layout.songHeight);
    layout.timeLeft = line (layout.timeHeight);
    layout.next = line (layout.nextHeight);

    // Below everything: the last facts stay readable, dimmed, above it.
    const auto bannerBox = juce::roundToInt (layout.bannerHeight * 1.8f);
    // The banner ignores the margin and spans the full width at the very bottom, 1.8 times its
    // letter height: about 62 px at 480 px high.
    layout.banner = juce::Rectangle<int> (0, height - bannerBox, width, bannerBox);
    return layout;
}

void StageView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto layout = computeLayout (getWidth(), getHeight());

    {
        // The last facts stay readable under a silent host's banner, but plainly not current.
        const juce::Graphics::ScopedSaveState saved (g);

        // Everything drawn until endTransparencyLayer is composited at dimmedAlpha.
        if (facts.dimmed)
            g.beginTransparencyLayer (dimmedAlpha);

        const auto text = [&g] (const juce::String& s, juce::Rectangle<int> box, float letters, juce::Colour colour,
                              juce::Justification justification, bool bold)
        {
            // The program's own faces: the same letters on every machine, readable from afar.
            g.setColour (colour);
            g.setFont ((bold ? EmbeddedFonts::semiBold() : EmbeddedFonts::medium()).withHeight (letters));
            // Each text gets one line, squeezed down to 60 % width before it is shortened.
            g.drawFittedText (s, box, justification, 1, 0.6f);
        };

        text (facts.place, layout.place, layout.placeHeight, Palette::secondaryText, juce::Justification::centredLeft,
            false);
        // The motion is green only for the exact text "Playing" that motionText gives.
        text (facts.motion, layout.motion, layout.placeHeight,
            facts.motion == "Playing" ? Palette::accentGreen : Palette::secondaryText,
            juce::Justification::centredRight, true);
        text (facts.song, layout.song, layout.songHeight, Palette::primaryText, juce::Justification::centred, true);
        text (facts.timeLeft, layout.timeLeft, layout.timeHeight, timeColour (facts.urgency),
            juce::Justification::centred, true);
        text (facts.next, layout.next, layout.nextHeight, Palette::secondaryText, juce::Justification::centred, false);

        if (facts.dimmed)
            g.endTransparencyLayer();
    }

    // Drawn after the saved state is restored, so the banner is at full strength over the dimmed
    // texts.
    if (facts.dimmed)
    {
        g.setColour (Palette::surface);
        g.fillRect (layout.banner);
        g.setColour (Palette::amber);
        g.setFont (EmbeddedFonts::semiBold().withHeight (layout.bannerHeight));
        g.drawFittedText (facts.banner, layout.banner, juce::Justification::centred, 1, 0.6f);
    }
}
