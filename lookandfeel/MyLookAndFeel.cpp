/*
 * Draws buttons, scrollbars and linear sliders, with fonts taken from the embedded faces and
 * colours chosen by component name. The helper functions compute each fill, colour, font and size
 * from their arguments alone. The draw overrides read a component's size, name and state and pass
 * them to these helpers. A button with an empty name is drawn white with black text; "main",
 * "primary" and "secondary" get gradients, and any other name uses the button's own colour ids
 * with white text. The slider names "track", "master" and "transport" change the value track's
 * colour or the thumb's size.
 */
#include "lookandfeel/MyLookAndFeel.h"

#include "lookandfeel/Surface.h"

#include "lookandfeel/EmbeddedFonts.h"

MyLookAndFeel::MyLookAndFeel()
{
    // Alert windows use the platform's own dialogs, whichever look and feel is the default.
    juce::LookAndFeel::getDefaultLookAndFeel().setUsingNativeAlertWindows (true);
    // The same setting for this look and feel itself, which covers components that use it without
    // it being the default.
    setUsingNativeAlertWindows (true);
}

//==============================================================================
juce::Font MyLookAndFeel::buttonFont (int buttonHeight)
{
    auto font = EmbeddedFonts::medium();
    // The font height is 60% of the button height, e.g. 18 for a 30-pixel button; drawButtonText
    // uses the same ratio for its indents.
    font.setHeight (0.6f * (float) buttonHeight);
    return font;
}

juce::Font MyLookAndFeel::menuItemFont()
{
    auto font = EmbeddedFonts::medium();
    font.setHeight (22.0f);
    return font;
}

juce::Font MyLookAndFeel::sectionHeaderFont()
{
    auto font = EmbeddedFonts::semiBold();
    // The semibold face at its default height plus 8.
    font.setHeight (font.getHeight() + 8.0f);
    return font;
}

juce::Rectangle<float> MyLookAndFeel::buttonArea (int width, int height)
{
    return Surface::cardArea (width, height);
}

// Any other name returns nothing, so drawButtonBackground falls back to the button's colour ids.
// "main" runs horizontally along the top edge. The other two are radial, centred on the top-left
// corner and reaching the bottom-right. "secondary" does not change when hovered or pressed.
std::optional<juce::ColourGradient> MyLookAndFeel::namedButtonGradient (const juce::String& name,
    juce::Rectangle<float> area, bool highlighted, bool down)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto right = area.getWidth() + x;
    const auto bottom = area.getHeight() + y;

    auto fade = [highlighted, down] (juce::Colour c)
    {
        if (! (highlighted || down))
            return c;

        // A pressed button is faded to 85% of its alpha and a hovered one to 95%.
        return c.withMultipliedAlpha (down ? 0.85f : 0.95f);
    };

    if (name == "main")
        return juce::ColourGradient (fade (juce::Colour (0xffed457a)), x, y, fade (juce::Colour (0xffbc69d7)), right, y,
            false);

    if (name == "primary")
        return juce::ColourGradient (fade (juce::Colour (0xff838c93)), x, y, fade (juce::Colour (0xff5b6366)), right,
            bottom, true);

    if (name == "secondary")
        return juce::ColourGradient (juce::Colour (0xff959595), x, y, juce::Colour (0xff646464), right, bottom, true);

    return std::nullopt;
}

juce::Colour MyLookAndFeel::plainButtonColour (bool highlighted, bool down)
{
    const juce::Colour white { 0xffffffff };

    if (! (highlighted || down))
        return white;

    // Hovering shifts the white a little towards its contrasting colour and pressing shifts it
    // further (0.05 and 0.2).
    return white.contrasting (down ? 0.2f : 0.05f);
}

juce::Colour MyLookAndFeel::otherButtonColour (juce::Colour buttonColour, bool highlighted, bool down)
{
    if (! (highlighted || down))
        return buttonColour;

    // Lightens instead, with white laid over at 8% when hovered and 16% when pressed.
    return buttonColour.overlaidWith (juce::Colours::white.withAlpha (down ? 0.16f : 0.08f));
}

juce::Colour MyLookAndFeel::buttonTextColour (const juce::String& name)
{
    // Black text only on the plain white, unnamed buttons; every named button gets white.
    return juce::Colour (name.isEmpty() ? 0xff000000 : 0xffffffff);
}

juce::Colour MyLookAndFeel::sliderValueTrackColour (const juce::String& name)
{
    return juce::Colour (name == "track" || name == "master" ? 0xffeb578d : 0xffb4b4b4);
}

float MyLookAndFeel::sliderThumbDiameter (const juce::String& name, int thumbRadius)
{
    // For "transport" and "master" the returned diameter is the radius plus 7, e.g. 15 for a
    // radius of 8; for every other name it is the radius itself.
    return (float) (name == "transport" || name == "master" ? thumbRadius + 7 : thumbRadius);
}

juce::Rectangle<int> MyLookAndFeel::separatorLine (juce::Rectangle<int> area)
{
    // A one-pixel line, inset 5 on each side and placed just above the vertical middle. A height
    // of 9 gives an offset of 4; a height of 0 gives an empty line, and areas narrower than 10
    // give zero width.
    const auto height = juce::jmax (area.getHeight(), 0);
    const auto offset = juce::jmin (height, juce::roundToInt (0.5f * (float) height - 0.5f));
    return { area.getX() + 5, area.getY() + offset, juce::jmax (area.getWidth() - 10, 0),
        juce::jmin (1, height - offset) };
}

//==============================================================================
void MyLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (juce::Colours::transparentBlack);
    g.fillRect (x, y, width, height);

    // The slot is inset by one pixel only when both sides are over 15; the thumb always sits one
    // pixel inside the slot.
    const auto slotIndent = juce::jmin (width, height) > 15 ? 1.0f : 0.0f;
    const auto thumbIndent = slotIndent + 1.0f;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Path slotPath, thumbPath;
    const auto slotW = fw - 2.0f * slotIndent;
    const auto slotH = fh - 2.0f * slotIndent;
    // The corner radius is half the bar's thickness, so both ends of the slot are fully round.
    slotPath.addRoundedRectangle (fx + slotIndent, fy + slotIndent, slotW, slotH,
        0.5f * (isScrollbarVertical ? slotW : slotH));

    // A zero thumb size leaves thumbPath empty, so the thumb fill, shade and outline below draw
    // nothing.
    if (thumbSize > 0)
    {
        if (isScrollbarVertical)
        {
            const auto w = fw - 2.0f * thumbIndent;
            thumbPath.addRoundedRectangle (fx + thumbIndent, (float) thumbStartPosition + thumbIndent, w,
                (float) thumbSize - 2.0f * thumbIndent, 0.5f * w);
        }
        else
        {
            const auto h = fh - 2.0f * thumbIndent;
            thumbPath.addRoundedRectangle ((float) thumbStartPosition + thumbIndent, fy + thumbIndent,
                (float) thumbSize - 2.0f * thumbIndent, h, 0.5f * h);
        }
    }

    // Each gradient runs across the bar's thickness, not along it: for a vertical bar from its
    // left edge to 70% of its width, with y held at 0.
    float gx1 = 0.0f, gy1 = 0.0f, gx2 = 0.0f, gy2 = 0.0f;

    if (isScrollbarVertical)
    {
        gx1 = fx;
        gx2 = fx + 0.7f * fw;
    }
    else
    {
        gy1 = fy;
        gy2 = fy + 0.7f * fh;
    }

    juce::Colour track1 { 0xff8f8eb8 }, track2 { 0xffb0afe2 };

    // A track colour set on the scrollbar or on this look and feel replaces both ends of the
    // default gradient, so the slot becomes flat.
    if (scrollBar.isColourSpecified (juce::ScrollBar::trackColourId)
        || isColourSpecified (juce::ScrollBar::trackColourId))
        track1 = track2 = scrollBar.findColour (juce::ScrollBar::trackColourId);

    g.setGradientFill (juce::ColourGradient (track1, gx1, gy1, track2, gx2, gy2, false));
    g.fillPath (slotPath);

    // The second pass darkens the far side of the slot, from 60% across to the far edge.
    if (isScrollbarVertical)
    {
        gx1 = fx + 0.6f * fw;
        gx2 = fx + fw;
    }
    else
    {
        gy1 = fy + 0.6f * fh;
        gy2 = fy + fh;
    }

    g.setGradientFill (
        juce::ColourGradient (juce::Colours::transparentBlack, gx1, gy1, juce::Colour (0x19000000), gx2, gy2, false));
    g.fillPath (slotPath);

    g.setColour (juce::Colour (scrollThumbColour));
    g.fillPath (thumbPath);

    {
        juce::Graphics::ScopedSaveState state (g);

        // Clips to the far half of the bar's thickness, so the thumb's shade, which reuses the
        // second pass's gradient points, covers only that half.
        if (isScrollbarVertical)
            g.reduceClipRegion (x + width / 2, y, width, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x10000000), gx1, gy1, juce::Colours::transparentBlack,
            gx2, gy2, false));
        g.fillPath (thumbPath);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumbPath, juce::PathStrokeType (0.4f));
}

//==============================================================================
void MyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The colour argument is ignored; the fill depends on the button's name and state instead.
    const auto area = buttonArea (button.getWidth(), button.getHeight());
    const auto name = button.getName();

    if (name.isEmpty())
    {
        g.setColour (plainButtonColour (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    }
    else if (auto gradient = namedButtonGradient (name, area, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown))
    {
        g.setGradientFill (*gradient);
    }
    else
    {
        // A toggled-on button takes its on colour and any other button its off colour, lightened
        // when hovered or pressed.
        const auto colourId =
            button.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId;
        g.setColour (
            otherButtonColour (button.findColour (colourId), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    }

    constexpr auto cornerSize = 8.0f;
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    // Corners on a connected side are square so that adjoining buttons meet flush. For example, a
    // button connected on its left only keeps rounded corners at top-right and bottom-right.
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
            ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.fillPath (path);
    }
    else
    {
        g.fillRoundedRectangle (area, cornerSize);
    }
}

void MyLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    g.setFont (buttonFont (height));
    g.setColour (buttonTextColour (button.getName()));

    // For a button 30 high and at least 30 wide: the font height is 18, the vertical indent is 4,
    // and the left indent is 9, or 5 when connected on the left. The text gets a 22-high box and
    // may wrap to two lines.
    const auto fontHeight = juce::roundToInt (0.6f * (float) height);
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    const auto cornerSize = juce::jmin (width, height) / 2;
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = width - leftIndent - rightIndent;

    // Text is skipped when the indents leave no width for it.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, height - 2 * yIndent,
            juce::Justification::centred, 2);
}

//==============================================================================
void MyLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    // Bar-style sliders fill from the left edge to the position, or from the position down to the
    // bottom, inset half a pixel across.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (horizontal ? juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                               : juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
        return;
    }

    const auto isTwoVal = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const auto isThreeVal = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    // The track is a quarter of the slider's thickness, capped at 6: 6 for a 40-high horizontal
    // slider, 4 for a 16-high one.
    const auto trackWidth = juce::jmin (6.0f, horizontal ? 0.25f * fh : 0.25f * fw);
    const juce::PathStrokeType trackStroke { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

    // Horizontal tracks run left to right at mid-height; vertical ones run from bottom to top at
    // mid-width.
    const juce::Point<float> startPoint { horizontal ? fx : fx + 0.5f * fw, horizontal ? fy + 0.5f * fh : fy + fh };
    const juce::Point<float> endPoint { horizontal ? fx + fw : startPoint.x, horizontal ? startPoint.y : fy };

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (juce::Colour (sliderBackgroundTrackColour));
    g.strokePath (backgroundTrack, trackStroke);

    // Two- and three-value geometry follows the framework's own V4 drawing.
    juce::Point<float> minPoint, maxPoint, thumbPoint;

    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : 0.5f * fw, horizontal ? 0.5f * fh : minSliderPos };
        maxPoint = { horizontal ? maxSliderPos : 0.5f * fw, horizontal ? 0.5f * fh : maxSliderPos };

        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : 0.5f * fw, horizontal ? 0.5f * fh : sliderPos };
    }
    else
    {
        // A single-value slider colours the track from its start to the current position.
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : fx + 0.5f * fw, horizontal ? fy + 0.5f * fh : sliderPos };
    }

    const auto name = slider.getName();

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // A three-value slider's coloured track ends at the middle thumb, not at the maximum.
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);
    g.setColour (sliderValueTrackColour (name));
    g.strokePath (valueTrack, trackStroke);

    // Two-value sliders get no disc, only the pointers drawn below.
    if (! isTwoVal)
    {
        const auto diameter = sliderThumbDiameter (name, getSliderThumbRadius (slider));
        juce::Path disc;
        // The white disc is centred on the current position, with a grey shadow of radius 5 drawn
        // beneath it.
        disc.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (isThreeVal ? thumbPoint : maxPoint));

        juce::DropShadow (juce::Colour (0xffc8c8c8), 5, {}).drawForPath (g, disc);
        g.setColour (juce::Colours::white);
        g.fillPath (disc);
    }

    if (isTwoVal || isThreeVal)
    {
        // Each pointer is twice the track width. On a horizontal slider the minimum pointer sits
        // above the track's centre line, clamped to y 0 or below, and the maximum pointer sits
        // below it, kept within the bottom edge. On a vertical slider they sit left and right of
        // the track in the same way.
        const auto sr = juce::jmin (trackWidth, 0.4f * (horizontal ? fh : fw));
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + 0.5f * fh - 2.0f * trackWidth), 2.0f * trackWidth,
                pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, juce::jmin (fy + fh - 2.0f * trackWidth, fy + 0.5f * fh),
                2.0f * trackWidth, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, fx + 0.5f * fw - 2.0f * trackWidth), minSliderPos - trackWidth,
                2.0f * trackWidth, pointerColour, 1);
            drawPointer (g, juce::jmin (fx + fw - 2.0f * trackWidth, fx + 0.5f * fw), maxSliderPos - sr,
                2.0f * trackWidth, pointerColour, 3);
        }
    }
}
