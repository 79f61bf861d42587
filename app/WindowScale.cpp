/*
 * Works out the window's scale factor from the desktop's hints, then fits that factor and the 1200
 * x 800 layout to a screen area. desktopFactor takes the override when it is a plain number in
 * range, and otherwise the largest of the other hints. fitting and filling compare an area with
 * the layout, and placeWindow centres the scaled layout below the title bar's room. xftDpiOf reads
 * the Xft.dpi hint from X resource text, as input for desktopFactor.
 */
#include "app/WindowScale.h"

namespace
{
// Digits with at most one dot, after trimming; a sign, an exponent or a second dot, as in 1.2.3,
// is refused.
bool readsAsNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.")
        && trimmed.indexOfChar ('.') == trimmed.lastIndexOfChar ('.');
}
} // namespace

double WindowScale::desktopFactor (const Desktop& desktop)
{
    if (readsAsNumber (desktop.overrideText))
    {
        const auto chosen = desktop.overrideText.trim().getDoubleValue();

        // An override outside minimum to maximum, such as 8, is ignored, and the other hints
        // decide.
        if (chosen >= minimum && chosen <= maximum)
            return chosen;
    }

    // Each later hint can only raise the factor: GDK_SCALE 2 with a framework scale of 1.25 gives
    // 2.
    auto factor = juce::jlimit (minimum, maximum, desktop.frameworkScale);

    // GTK takes only whole numbers here.
    if (desktop.gdkScaleText.trim().containsOnly ("0123456789") && desktop.gdkScaleText.trim().isNotEmpty())
        factor =
            juce::jmax (factor, (double) juce::jlimit (1, (int) maximum, desktop.gdkScaleText.trim().getIntValue()));

    if (desktop.xftDpi > 0.0)
        factor = juce::jmax (factor, juce::jlimit (minimum, maximum, desktop.xftDpi / 96.0));

    return factor;
}

double WindowScale::fitting (double factor, juce::Rectangle<int> area, int titleBarHeight)
{
    if (area.isEmpty())
        return factor;

    // An area of 1920 x 1080 with a 40-pixel title bar gives min(1.6, 1.3) = 1.3, so a factor of 2
    // becomes 1.3. The result is never below minimum, even where that does not fit.
    const auto fits = juce::jmin ((double) area.getWidth() / layoutWidth,
        (double) (area.getHeight() - titleBarHeight) / layoutHeight);

    return juce::jmax (minimum, juce::jmin (factor, fits));
}

double WindowScale::filling (juce::Rectangle<int> monitor)
{
    if (monitor.isEmpty())
        return 1.0;

    return juce::jlimit (minimum, maximum,
        juce::jmin ((double) monitor.getWidth() / layoutWidth, (double) monitor.getHeight() / layoutHeight));
}

juce::Rectangle<int> WindowScale::placeWindow (double factor, juce::Rectangle<int> area, int titleBarHeight)
{
    const auto width = juce::roundToInt (layoutWidth * factor);
    const auto height = juce::roundToInt (layoutHeight * factor);
    // The title bar's room is capped at the area's height, so a short area leaves an empty
    // rectangle below it.
    const auto below = area.withTrimmedTop (juce::jmin (titleBarHeight, area.getHeight()));

    // The jmax calls keep the window from starting left of or above the area when it is larger; it
    // may then run past the right or bottom edge.
    return { juce::jmax (area.getX(), below.getCentreX() - width / 2),
        juce::jmax (below.getY(), below.getCentreY() - height / 2), width, height };
}

double WindowScale::xftDpiOf (const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();

        // Three spellings of the name are accepted. The first matching line with a readable number
        // wins, and a matching line without one is skipped.
        if (name == "Xft.dpi" || name == "*Xft.dpi" || name == "Xft*dpi")
        {
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();

            if (readsAsNumber (value))
                return juce::jlimit (0.0, 96.0 * maximum, value.getDoubleValue());
        }
    }

    return 0.0;
}
