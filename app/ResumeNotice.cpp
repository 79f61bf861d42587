/*
 * Draws a rounded, amber-edged panel holding one amber line and a Cancel button. showFor shows it
 * for a connection being resumed; it hides itself after shownMs, or when Cancel is pressed, which
 * also calls onCancel.
 */
#include "app/ResumeNotice.h"

#include "lookandfeel/Palette.h"

ResumeNotice::ResumeNotice()
{
    label.setFont (juce::FontOptions (15.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, Palette::amber);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (label);

    cancelButton.setName ("secondary");
    cancelButton.onClick = [this]
    {
        // Stops the pending hide, so the timer does not fire after Cancel has already hidden the
        // notice.
        hideLater.stopTimer();
        setVisible (false);

        if (onCancel != nullptr)
            onCancel();
    };
    addAndMakeVisible (cancelButton);
}

void ResumeNotice::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::surface);
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (Palette::amber.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);
}

void ResumeNotice::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight());
    label.setBounds (layout.text);
    cancelButton.setBounds (layout.cancel);
}

void ResumeNotice::showFor (const LastConnection& connection)
{
    label.setText (text (connection), juce::dontSendNotification);
    setVisible (true);
    toFront (false);
    // Restarting the timer gives a repeated showFor a full shownMs again.
    hideLater.startTimer (shownMs);
}

juce::String ResumeNotice::text (const LastConnection& connection)
{
    // A name from the network is shown as text and cut short: it cannot push the address away.
    const auto where = connection.serviceName.isNotEmpty()
        ? connection.serviceName.substring (0, 40) + " (" + connection.address + ")"
        : connection.address;
    return "Resuming the connection that did not end: " + where;
}

juce::Rectangle<int> ResumeNotice::boundsIn (int width, int height)
{
    // The connect panel is 820 x 520, centred: the notice sits in the gap above it.
    const auto panelTop = (height - 520) / 2;
    // In 1200 x 800 the panel top is 140, so the notice sits at (190, 84), 820 x 44. A height too
    // small for the 56-pixel gap puts it at the top.
    return { (width - 820) / 2, juce::jmax (0, panelTop - 56), 820, 44 };
}

ResumeNotice::Layout ResumeNotice::computeLayout (int width, int height)
{
    Layout layout;
    // Inside margins of 14 pixels left and right and 6 top and bottom, the button takes the
    // rightmost 96 pixels, with a 12-pixel gap before the text.
    auto area = juce::Rectangle<int> (width, height).reduced (14, 6);
    layout.cancel = area.removeFromRight (96);
    area.removeFromRight (12);
    layout.text = area;
    return layout;
}
