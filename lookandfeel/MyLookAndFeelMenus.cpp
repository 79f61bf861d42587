// The look of popup menus and combo boxes, for any the program shows (the framework's own ones
// included), in the palette of the rest.

#include "lookandfeel/MyLookAndFeel.h"

#include "lookandfeel/Surface.h"

void MyLookAndFeel::drawPopupMenuBackground (juce::Graphics&, int, int)
{
    // Left unpainted: only what the items draw is shown.
}

void MyLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
    const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    // A separator is only a line at 0x4c alpha of the menu text colour, placed by separatorLine;
    // it returns before any highlight, icon or text.
    if (isSeparator)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (separatorLine (area));
        return;
    }

    // The highlight fill and all content sit one pixel inside the item's area.
    auto r = area.reduced (1);

    // Inactive items never get the highlight. The colour chosen here also strokes the tick dot,
    // the submenu chevron and the shortcut text.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (menuHighlightColour));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colours::black);
    }

    // A twentieth of the width, at most 5, comes off each side: a 200-pixel item loses 5, a
    // 60-pixel one 3.
    const auto edge = juce::jmin (5, area.getWidth() / 20);
    r.reduce (edge, 0);

    const auto font = menuItemFont();
    g.setFont (font);

    // The 22-pixel icon column is reserved even with no icon or tick, so that labels line up; jmin
    // keeps narrow items from going negative.
    const auto iconArea = r.removeFromLeft (juce::jmin (22, r.getWidth()));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::jmin (11, r.getWidth()));
    }
    else if (isTicked)
    {
        // The tick is a dot 5 pixels inside the icon column: 12 across when the column is 22 high.
        g.fillEllipse (iconArea.reduced (5).toFloat());
    }

    if (hasSubMenu)
    {
        // The chevron is sized from the framework's popup menu font, not from menuItemFont. Its
        // width comes off the right of r, so the label is fitted to the left of it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto arrowW = (int) juce::jmin (arrowH, (float) r.getWidth());
        const auto cy = (float) r.getCentreY();
        const auto x = (float) r.removeFromRight (arrowW).getX();

        juce::Path chevron;
        chevron.startNewSubPath (x, cy - 0.5f * arrowH);
        chevron.lineTo (x + 0.6f * arrowH, cy);
        chevron.lineTo (x, cy + 0.5f * arrowH);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    // The shortcut is drawn right-justified over the same area as the label, at three quarters of
    // its height and 95 % of its width.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (0.75f * font.getHeight());
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void MyLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
    const juce::String& sectionName)
{
    g.setFont (sectionHeaderFont());
    g.setColour (juce::Colours::black);
    // The header is inset 12 pixels on the left and 4 on the right, and sits at the bottom of the
    // area's top 80 %.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
        (int) (0.8f * (float) area.getHeight()), juce::Justification::bottomLeft, 1);
}

//==============================================================================
void MyLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
    juce::ComboBox& box)
{
    // Combo boxes inside a property panel get square corners; all others get 3-pixel ones.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, (float) width, (float) height };

    g.setColour (juce::Colours::transparentBlack);
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (juce::Colour (comboBoxOutlineColour));
    // The half-pixel inset keeps the 0.8-pixel outline inside the box.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 0.8f);

    // The arrow, 14 wide and 5 tall, ends 13 pixels from the right edge and is stroked in the
    // outline colour that is still set.
    const auto midY = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath ((float) width - 27.0f, midY - 2.0f);
    arrow.lineTo ((float) width - 20.0f, midY + 3.0f);
    arrow.lineTo ((float) width - 13.0f, midY - 2.0f);
    g.strokePath (arrow, juce::PathStrokeType (2.0f));

    // When the box's first child is a Label, each paint turns its text white and gives it this
    // look and feel.
    if (auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0)))
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setLookAndFeel (this);
    }
}
