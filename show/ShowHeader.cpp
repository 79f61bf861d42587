/*
 * Lays out and fills the show screen's top row: status, latency, the pings lost and the Disconnect
 * button. The setters keep their values in fields and redraw only the label they touch.
 * setPingLoss and setSilentSeconds also call resized, because whether the loss slot exists and how
 * wide the latency slot is both come from those two values through computeLayout. A notice takes
 * the status label's place until the timer ends it, and then updateText rebuilds the status from
 * the show state.
 */
#include "show/ShowHeader.h"

#include "lookandfeel/Palette.h"

ShowHeader::ShowHeader (const ShowState& stateToShow) : statusColour (Palette::secondaryText), state (stateToShow)
{
    headerLabel.setFont (juce::FontOptions (12.0f, juce::Font::plain));
    headerLabel.setColour (juce::Label::textColourId, Palette::secondaryText);
    headerLabel.setMinimumHorizontalScale (0.65f);
    addAndMakeVisible (headerLabel);

    latencyLabel.setFont (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    latencyLabel.setColour (juce::Label::textColourId, Palette::secondaryText);
    latencyColour = Palette::secondaryText;
    latencyLabel.setJustificationType (juce::Justification::centredRight);
    latencyLabel.setText (latencyText, juce::dontSendNotification);
    addAndMakeVisible (latencyLabel);

    lossLabel.setFont (latencyLabel.getFont());
    lossLabel.setJustificationType (juce::Justification::centredLeft);
    lossLabel.setBorderSize ({});
    addChildComponent (lossLabel);

    disconnectButton.setColour (juce::TextButton::buttonColourId, Palette::transparent);
    disconnectButton.setColour (juce::TextButton::buttonOnColourId, Palette::outline);
    disconnectButton.setColour (juce::TextButton::textColourOffId, Palette::secondaryText);
    disconnectButton.setColour (juce::TextButton::textColourOnId, Palette::primaryText);
    addAndMakeVisible (disconnectButton);

    updateText();
}

ShowHeader::Layout ShowHeader::computeLayout (int width, int height, bool silenceShown, bool lossShown)
{
    Layout layout;
    auto row = juce::Rectangle<int> (0, 0, juce::jmax (0, width), juce::jmax (0, height));
    layout.disconnect = row.removeFromRight (76);
    row.removeFromRight (6);

    // The pings lost read after the latency; a silence stands for both.
    if (lossShown && ! silenceShown)
        layout.loss = row.removeFromRight (lossTextWidth);

    const auto latency = row.removeFromRight (56);
    row.removeFromRight (6);

    // A silent host's "No reply for N s" takes room from the status on its left.
    layout.latency = silenceShown ? latency.withLeft (latency.getRight() - silenceTextWidth) : latency;
    // For 400 by 24 with a silence and no loss, the button takes 324 to 400. The latency first
    // takes 262 to 318 and widens to 178 to 318, so the status is clipped to 0 to 172; without the
    // silence the status would reach 256.
    layout.status = row.withRight (juce::jmin (row.getRight(), layout.latency.getX() - 6));
    return layout;
}

void ShowHeader::resized()
{
    // lossPercent starts at -1, so the loss slot stays out until a loss above 0 is reported.
    const auto layout = computeLayout (getWidth(), getHeight(), silentSeconds > 0, lossPercent > 0);
    headerLabel.setBounds (layout.status);
    latencyLabel.setBounds (layout.latency);
    lossLabel.setBounds (layout.loss);
    // Hidden whenever computeLayout gave it no room, which includes every silence.
    lossLabel.setVisible (! layout.loss.isEmpty());
    disconnectButton.setBounds (layout.disconnect);
}

void ShowHeader::setStatus (const juce::String& text, juce::Colour colour)
{
    statusText = text;
    statusColour = colour;
    updateText();
}

void ShowHeader::updateText()
{
    // A notice stands for its moment; the status comes back when it ends.
    const auto notice = isNoticeShown();
    // The status is rebuilt from the show state on each call, so a change there shows only once
    // something calls updateText.
    headerLabel.setText (notice ? noticeText : state.headerText (statusText), juce::dontSendNotification);
    headerLabel.setColour (juce::Label::textColourId, notice ? noticeColour : statusColour);
}

void ShowHeader::showNotice (const juce::String& text, juce::Colour colour)
{
    noticeText = text;
    noticeColour = colour;
    updateText();
    // startTimer restarts the countdown, so a second notice within noticeMs replaces the first and
    // gets its own full 1200 ms.
    startTimer (noticeMs);
}

void ShowHeader::timerCallback()
{
    // Stopped first so that each notice ends once; only the next notice starts the timer again.
    stopTimer();
    noticeText.clear();
    updateText();
}

juce::Colour ShowHeader::latencyColourFor (int milliseconds)
{
    // 29 ms is green, 30 to 99 amber, 100 and more red.
    return milliseconds < 30 ? Palette::accentGreen : milliseconds >= 100 ? Palette::errorRed : Palette::amber;
}

void ShowHeader::setLatency (int milliseconds)
{
    latencyText = milliseconds < 0 ? juce::String ("-- ms") : juce::String (milliseconds) + " ms";
    latencyColour = milliseconds < 0 ? Palette::secondaryText : latencyColourFor (milliseconds);
    // While a silence is shown the new latency is only stored, and it reads once setSilentSeconds
    // goes back to 0.
    showLatencyText();
}

void ShowHeader::setPingLoss (int percent)
{
    // An unchanged percent does nothing. Since lossPercent starts at -1, the first report, even 0,
    // still sets the label and lays out.
    if (std::exchange (lossPercent, percent) == percent)
        return;

    lossLabel.setText (lossText (percent), juce::dontSendNotification);
    // lossWarningPercent itself is already amber.
    lossLabel.setColour (juce::Label::textColourId,
        percent >= lossWarningPercent ? Palette::amber : Palette::secondaryText);
    // Laid out again because the loss slot appears or goes as the percent crosses 0.
    resized();
}

juce::String ShowHeader::lossText (int percent)
{
    // 0 or less gives the empty string, which matches the hidden slot.
    return percent > 0 ? juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + juce::String (percent) + " % lost"
                       : juce::String();
}

void ShowHeader::setSilentSeconds (int seconds)
{
    if (std::exchange (silentSeconds, seconds) == seconds)
        return;

    showLatencyText();
    resized();
}

void ShowHeader::showLatencyText()
{
    // While the host is silent its silence stands where the latency does.
    const auto silent = silentSeconds > 0;
    latencyLabel.setText (silent ? silenceText (silentSeconds) : latencyText, juce::dontSendNotification);
    latencyLabel.setColour (juce::Label::textColourId, silent ? Palette::amber : latencyColour);
}

juce::String ShowHeader::silenceText (int seconds)
{
    return "No reply for " + juce::String (seconds) + " s";
}

void ShowHeader::setDisconnectButtonText (const juce::String& text)
{
    // Repainted only when the text really changes.
    if (disconnectButton.getButtonText() != text)
        disconnectButton.setButtonText (text);
}
