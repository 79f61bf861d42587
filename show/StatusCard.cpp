/*
 * Draws a card whose geometry all comes from metricsFor: paint uses it for the accent bar and
 * title, and resized uses it for the value label's bounds and font, so the two stay in step. Only
 * the value is a child component; the bar and title are painted directly. setTitle repaints only
 * when the text or colour really changes.
 */
#include "show/StatusCard.h"

#include "lookandfeel/Palette.h"
#include "lookandfeel/Surface.h"

namespace RemoteUI
{
StatusCard::StatusCard (const juce::String& titleText, juce::Colour accentColour)
    : accent (accentColour), title (titleText)
{
    // Clicks on the value belong to the card.
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setColour (juce::Label::textColourId, Palette::primaryText);
    // A placeholder font; resized sets the one for the card's size.
    valueLabel.setFont (juce::FontOptions (14.0f, juce::Font::plain));
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (valueLabel);
}

StatusCard::Metrics StatusCard::metricsFor (int width, int height)
{
    // At 58 px high or more every measure takes its roomy value.
    const bool roomy = height >= 58;
    Metrics m;
    m.padding = roomy ? 12 : 8;
    m.topInset = roomy ? 10 : 5;
    // Clamped at zero, so a card shorter than twice the inset gives no negative heights.
    m.innerHeight = juce::jmax (0, height - 2 * m.topInset);
    m.titleHeight = juce::jmin (m.innerHeight, roomy ? 16 : 12);

    // The padding is left on each side and 8 px for the bar, never below 0: at 200 px wide and
    // roomy this is 200 - 24 - 8 = 168.
    const auto textWidth = juce::jmax (width - 2 * m.padding, 8) - 8;
    // The value sits under the title; at 60 px high and roomy the inner height is 40, so the value
    // box is 22 px high.
    m.value = { roomy ? 20 : 16, roomy ? 28 : 18, textWidth, juce::jmax (0, m.innerHeight - (roomy ? 18 : 13)) };
    m.valueFontHeight = roomy ? 14.0f : 12.0f;
    return m;
}

void StatusCard::paint (juce::Graphics& g)
{
    const auto m = metricsFor (getWidth(), getHeight());
    Surface::paintCard (g, Surface::cardArea (getWidth(), getHeight()), 8.0f, Palette::surface, Palette::outline);

    g.setColour (accent);
    // The bar is 3 px wide at the padding and 2 px shorter than the inner height.
    g.fillRoundedRectangle ((float) m.padding, (float) m.topInset, 3.0f, (float) (m.innerHeight - 2), 1.5f);

    g.setColour (titleColour);
    g.setFont (juce::FontOptions (12.0f, juce::Font::plain));
    // The title starts after the bar and has the same width as the value below it.
    g.drawText (title, m.padding + 8, m.topInset, juce::jmax (getWidth() - 2 * m.padding, 8) - 8, m.titleHeight,
        juce::Justification::centredLeft, true);
}

void StatusCard::setTitle (const juce::String& text, juce::Colour colour)
{
    // An unchanged title and colour cost no repaint.
    if (text == title && colour == titleColour)
        return;

    title = text;
    titleColour = colour;
    repaint();
}

void StatusCard::resized()
{
    const auto m = metricsFor (getWidth(), getHeight());
    valueLabel.setBounds (m.value);
    // The font is set again because a change of height can switch between the roomy and compact
    // sizes.
    valueLabel.setFont (juce::FontOptions (m.valueFontHeight, juce::Font::plain));
}
} // namespace RemoteUI
