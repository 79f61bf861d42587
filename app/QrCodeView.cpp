/*
 * Builds a new QR code only when the text changes, and paints it as whole-pixel black modules on a
 * white square that includes the quiet zone, placed and sized by placeIn.
 */
#include "app/QrCodeView.h"

void QrCodeView::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    qr = text.isEmpty() ? StageLinkQr() : StageLinkQr::encode (text);
    repaint();
}

juce::Rectangle<int> QrCodeView::placeIn (juce::Rectangle<int> area, int modules)
{
    const auto side = modules + 2 * StageLinkQr::quietZone;
    // Integer division keeps each module a whole number of pixels, never below one. For example, a
    // side of 29 (the modules plus both quiet zones) in a 300 x 200 area gives 200 / 29 = 6 pixels
    // a module, which makes a 174-pixel square.
    const auto scale = side > 0 ? juce::jmax (1, juce::jmin (area.getWidth(), area.getHeight()) / side) : 0;
    return area.withSizeKeepingCentre (side * scale, side * scale);
}

void QrCodeView::paint (juce::Graphics& g)
{
    if (qr.size == 0)
        return;

    const auto place = placeIn (getLocalBounds(), qr.size);
    const auto scale = place.getWidth() / (qr.size + 2 * StageLinkQr::quietZone);
    g.setColour (juce::Colours::white);
    g.fillRect (place);
    g.setColour (juce::Colours::black);

    for (int y = 0; y < qr.size; ++y)
        for (int x = 0; x < qr.size; ++x)
            if (qr.isDark (x, y))
                g.fillRect (place.getX() + (x + StageLinkQr::quietZone) * scale,
                    place.getY() + (y + StageLinkQr::quietZone) * scale, scale, scale);
}
