/*
 * Shows a dimmed full-size overlay with a centred card holding a title, an error line, a masked
 * PIN field and Cancel and Connect buttons. Each edit of the field goes through filterDigits, so
 * it never keeps more than four digits, and each edit clears the error line. Return and Connect
 * both pass the trimmed text to onSubmit, while Cancel hides the overlay and then calls onCancel.
 * resized places the widgets from computeLayout, which depends only on the overlay's size. The
 * overlay starts hidden until showForHost, and every show or hide is reported through
 * onVisibilityChange.
 */
#include "discovery/RemotePinOverlay.h"

#include "discovery/TextEditorStyle.h"
#include "lookandfeel/Palette.h"

RemotePinOverlay::RemotePinOverlay()
{
    // Nothing beneath the overlay can be clicked while it is shown.
    setInterceptsMouseClicks (true, true);
    // Hidden until showForHost; visibilityChanged fires for this too, so onVisibilityChange should
    // be set only after construction if it must not hear it.
    setVisible (false);

    addAndMakeVisible (card);

    titleLabel.setText ("Enter host PIN", juce::dontSendNotification);
    titleLabel.setFont (juce::FontOptions (15.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Palette::primaryText);
    titleLabel.setJustificationType (juce::Justification::centred);
    card.addAndMakeVisible (titleLabel);

    errorLabel.setFont (juce::FontOptions (12.0f, juce::Font::plain));
    errorLabel.setColour (juce::Label::textColourId, Palette::errorRed);
    errorLabel.setJustificationType (juce::Justification::centred);
    card.addAndMakeVisible (errorLabel);

    styleTextEditor (pinEditor);
    pinEditor.setMultiLine (false);
    pinEditor.setReturnKeyStartsNewLine (false);
    pinEditor.setSelectAllWhenFocused (true);
    pinEditor.setIndents (12, 10);
    pinEditor.setJustification (juce::Justification::centred);
    pinEditor.setFont (juce::FontOptions (24.0f));
    pinEditor.setTextToShowWhenEmpty ("4 digits", Palette::mutedText);
    // Each entered character is drawn as this mask character instead of itself.
    pinEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    pinEditor.onTextChange = [this]
    {
        auto text = pinEditor.getText();
        // Pasting or typing anything else is undone here, e.g. "12a3" becomes "123" and "123456"
        // becomes "1234".
        auto kept = filterDigits (text);

        // Written back without a notification so this handler does not run again on its own
        // result, and only when something was dropped, so an ordinary digit keeps the caret where
        // it is.
        if (kept != text)
            pinEditor.setText (kept, juce::dontSendNotification);

        // What the operator types next replaces the last answer's message.
        errorLabel.setText ({}, juce::dontSendNotification);
    };
    pinEditor.onReturnKey = [this] { submit(); };
    card.addAndMakeVisible (pinEditor);

    connectButton.setButtonText ("Connect");
    connectButton.setColour (juce::TextButton::buttonColourId, Palette::accentGreen);
    connectButton.setColour (juce::TextButton::buttonOnColourId, Palette::pressedGreen);
    connectButton.setColour (juce::TextButton::textColourOffId, Palette::onGreenText);
    connectButton.setColour (juce::TextButton::textColourOnId, Palette::onGreenText);
    connectButton.onClick = [this] { submit(); };
    card.addAndMakeVisible (connectButton);

    cancelButton.setButtonText ("Cancel");
    cancelButton.setColour (juce::TextButton::buttonColourId, Palette::transparent);
    cancelButton.setColour (juce::TextButton::buttonOnColourId, Palette::outline);
    cancelButton.setColour (juce::TextButton::textColourOffId, Palette::secondaryText);
    cancelButton.setColour (juce::TextButton::textColourOnId, Palette::primaryText);
    cancelButton.onClick = [this]
    {
        setVisible (false);

        if (onCancel != nullptr)
            onCancel();
    };
    card.addAndMakeVisible (cancelButton);
}

juce::String RemotePinOverlay::filterDigits (const juce::String& text)
{
    juce::String kept;

    // Stops as soon as four digits are kept, e.g. "1a2b3c45" gives "1234"; empty or digit-free
    // text gives an empty string.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && kept.length() < 4; ++p)
        if (*p >= '0' && *p <= '9')
            kept += juce::String::charToString (*p);

    return kept;
}

RemotePinOverlay::Layout RemotePinOverlay::computeLayout (int width, int height)
{
    Layout layout;
    // The card is a fixed 320 by 220, centred: in 800 by 600 it sits at (240, 190). In a smaller
    // overlay the offsets go negative and the card overhangs equally on each side.
    layout.card = { (width - 320) / 2, (height - 220) / 2, 320, 220 };

    // The widgets are children of the card, so their rectangles are in the card's own coordinates:
    // a 280 by 180 area after the 20 margin. The rows below use 158 of its 180 pixels.
    auto area = juce::Rectangle<int> (0, 0, 320, 220).reduced (20);
    layout.title = area.removeFromTop (28);
    area.removeFromTop (8);
    layout.error = area.removeFromTop (18);
    area.removeFromTop (8);
    layout.editor = area.removeFromTop (44);
    area.removeFromTop (16);
    auto row = area.removeFromTop (36);

    // The 280-wide row splits at 140, and each button gives up 6 at the middle, so each is 134
    // wide with a 12 gap: Cancel at x 20, Connect at x 166.
    auto half = row.getWidth() / 2;
    layout.cancel = row.removeFromLeft (half).withTrimmedRight (6);
    layout.connect = row.withTrimmedLeft (6);
    return layout;
}

void RemotePinOverlay::resized()
{
    auto layout = computeLayout (getWidth(), getHeight());
    card.setBounds (layout.card);
    titleLabel.setBounds (layout.title);
    errorLabel.setBounds (layout.error);
    pinEditor.setBounds (layout.editor);
    cancelButton.setBounds (layout.cancel);
    connectButton.setBounds (layout.connect);
}

void RemotePinOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::scrim);

    // Inset by half a pixel so the one-pixel outline falls on whole pixels inside the card's
    // bounds.
    auto box = card.getBounds().toFloat().reduced (0.5f);
    box.setSize (juce::jmax (0.0f, box.getWidth()), juce::jmax (0.0f, box.getHeight()));

    g.setColour (Palette::surface);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (box, 8.0f, 1.0f);
}

void RemotePinOverlay::visibilityChanged()
{
    if (onVisibilityChange != nullptr)
        onVisibilityChange (isVisible());
}

void RemotePinOverlay::showForHost()
{
    // Asked again while the card is up (a host answers the connection request that follows a
    // wrong PIN with another request for it, or asks again while the operator types): the
    // operator's entry and the error line stay, and nothing is selected, so the next digit
    // typed adds to the entry rather than replacing it.
    const auto askedAgain = isVisible();

    if (! askedAgain)
    {
        errorLabel.setText ({}, juce::dontSendNotification);
        pinEditor.clear(); // also discards its undo history
    }

    setVisible (true);
    toFront (true);
    // Lays the widgets out for the current size at once, as showing the overlay does not resize
    // it.
    resized();

    // Focus is taken after the message queue runs, so a focus change queued by the show does not
    // take it away. The weak reference skips the call if the overlay has been deleted by then.
    juce::MessageManager::callAsync (
        [safeThis = juce::WeakReference<RemotePinOverlay> (this), askedAgain]
        {
            if (safeThis == nullptr)
                return;

            safeThis->pinEditor.grabKeyboardFocus();

            if (! askedAgain)
                safeThis->pinEditor.selectAll();
        });
}

void RemotePinOverlay::submit()
{
    // With no handler set, submitting does nothing.
    if (onSubmit)
        onSubmit (pinEditor.getText().trim());
}
