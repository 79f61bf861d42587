/*
 * Builds the Controls overlay and lays it out. The constructor creates a name label, a mapping
 * label, a Learn button and a Clear button for each pedal command, plus the status labels,
 * toggles, threshold fields and sharing controls, and wires each button to an owner callback.
 * computeLayout is the one source of geometry for both paint and resized, so the drawn card and
 * the child bounds agree. The owner pushes state in through update, setStageThresholds and
 * setSharing. These set the toggles and fields with dontSendNotification, so pushing state never
 * fires the callbacks back.
 */
#include "app/ControlsOverlay.h"

#include "lookandfeel/Palette.h"

ControlsOverlay::ControlsOverlay()
{
    title.setText ("Controls - foot controllers (MIDI)", juce::dontSendNotification);
    title.setFont (juce::FontOptions (20.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, Palette::primaryText);
    addAndMakeVisible (title);

    // Row i shows PedalMappings::commands[i]; update and resized walk the same arrays in the same
    // order, so each row stays with its command.
    for (int i = 0; i < rows; ++i)
    {
        const auto command = PedalMappings::commands[(size_t) i];

        auto& name = names[(size_t) i];
        name.setText (PanelCommands::nameOf (command), juce::dontSendNotification);
        name.setColour (juce::Label::textColourId, Palette::primaryText);
        addAndMakeVisible (name);

        auto& mapping = mappings[(size_t) i];
        mapping.setColour (juce::Label::textColourId, Palette::secondaryText);
        addAndMakeVisible (mapping);

        auto& learn = learnButtons[(size_t) i];
        learn.setButtonText ("Learn");
        // The command is captured by value, so each row's buttons report their own command without
        // looking up an index at click time.
        learn.onClick = [this, command]
        {
            if (onLearn != nullptr)
                onLearn (command);
        };
        addAndMakeVisible (learn);

        auto& clear = clearButtons[(size_t) i];
        clear.setButtonText ("Clear");

        learn.setName ("Learn");
        clear.setName ("Clear");

        for (auto* button : { &learn, &clear })
        {
            button->setColour (juce::TextButton::buttonColourId, Palette::outline);
            button->setColour (juce::TextButton::buttonOnColourId, Palette::raisedOutline);
            button->setColour (juce::TextButton::textColourOffId, Palette::primaryText);
            button->setColour (juce::TextButton::textColourOnId, Palette::primaryText);
        }

        clear.onClick = [this, command]
        {
            if (onClear != nullptr)
                onClear (command);
        };
        addAndMakeVisible (clear);
    }

    for (auto* label : { &inputsLabel, &lastMessageLabel })
    {
        label->setColour (juce::Label::textColourId, Palette::secondaryText);
        addAndMakeVisible (*label);
    }

    deviceProblemLabel.setColour (juce::Label::textColourId, Palette::amber);
    saveProblemLabel.setColour (juce::Label::textColourId, Palette::errorRed);
    addAndMakeVisible (deviceProblemLabel);
    addAndMakeVisible (saveProblemLabel);

    autostartProblemLabel.setColour (juce::Label::textColourId, Palette::errorRed);
    addAndMakeVisible (autostartProblemLabel);

    for (auto* toggle : { &startWithDesktop, &shareButton })
    {
        toggle->setColour (juce::ToggleButton::textColourId, Palette::primaryText);
        toggle->setColour (juce::ToggleButton::tickColourId, Palette::accentGreen);
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, Palette::secondaryText);
    }

    startWithDesktop.onClick = [this]
    {
        if (onStartWithDesktop != nullptr)
            onStartWithDesktop (startWithDesktop.getToggleState());
    };
    addAndMakeVisible (startWithDesktop);

    stageLabel.setText ("Stage view: time amber from", juce::dontSendNotification);
    warningUnit.setText ("s left, red from", juce::dontSendNotification);
    dangerUnit.setText ("s", juce::dontSendNotification);

    for (auto* label : { &stageLabel, &warningUnit, &dangerUnit })
    {
        label->setColour (juce::Label::textColourId, Palette::primaryText);
        addAndMakeVisible (*label);
    }

    for (auto* field : { &warningField, &dangerField })
    {
        // At most three digits, so a field holds 0 to 999; the value is read only on Return or
        // when the field loses focus.
        field->setInputRestrictions (3, "0123456789");
        field->setJustification (juce::Justification::centred);
        field->onReturnKey = [this] { stageFieldEdited(); };
        field->onFocusLost = [this] { stageFieldEdited(); };
        addAndMakeVisible (*field);
    }

    // Default thresholds fill both fields until the owner sets its own.
    setStageThresholds ({});

    shareButton.onClick = [this]
    {
        if (onShare != nullptr)
            onShare (shareButton.getToggleState());
    };
    newLinkButton.onClick = [this]
    {
        if (onNewLink != nullptr)
            onNewLink();
    };
    linksLabel.setColour (juce::Label::textColourId, Palette::primaryText);
    linksLabel.setJustificationType (juce::Justification::topLeft);
    linksLabel.setFont (juce::FontOptions (13.0f));
    shareProblemLabel.setColour (juce::Label::textColourId, Palette::errorRed);
    shareProblemLabel.setJustificationType (juce::Justification::topLeft);

    for (juce::Component* part : { (juce::Component*) &shareButton, (juce::Component*) &linksLabel,
             (juce::Component*) &qrCode, (juce::Component*) &shareProblemLabel, (juce::Component*) &newLinkButton })
        addAndMakeVisible (part);

    // Sharing starts off, which leaves the links and QR code blank and hides New link until the
    // owner reports sharing.
    setSharing ({});

    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // Every row starts with the placeholder mapping, and the inputs and last message read none
    // until the owner's first update.
    update ({}, Command::none, {});
}

ControlsOverlay::Layout ControlsOverlay::computeLayout (int width, int height)
{
    Layout layout;
    // The card is a fixed 880 by 530, centred. Example: in a 1280 by 800 window it sits at 200,
    // 135, and reducing it by 24 and 20 leaves an inside 832 wide and 490 high.
    layout.card = juce::Rectangle<int> (width, height).withSizeKeepingCentre (880, 530);

    auto inside = layout.card.reduced (24, 20);

    // The stage view's sharing on the right, the pedals and the rest on the left.
    auto sharing = inside.removeFromRight (290);
    // After the 290 px sharing column and this 18 px gap, the left column is 524 px wide in every
    // window size.
    inside.removeFromRight (18);
    // 38 px equals the title's 28 plus its 10 px gap, so the share toggle lines up with the first
    // pedal row.
    sharing.removeFromTop (38);
    layout.share = sharing.removeFromTop (30);
    layout.links = sharing.removeFromTop (40);
    layout.newLink = sharing.removeFromBottom (32).removeFromLeft (110);
    sharing.removeFromBottom (8);
    layout.shareProblem = sharing.removeFromBottom (40);
    // The QR code gets what the other sharing parts leave. In a 490 px column that is 490 - 38 -
    // 30 - 40 - 32 - 8 - 40 = 302 px, or 294 after the 4 px inset, close to the column's 290 px
    // width.
    layout.qr = sharing.reduced (0, 4);
    layout.title = inside.removeFromTop (28);
    inside.removeFromTop (10);

    for (size_t i = 0; i < (size_t) rows; ++i)
    {
        auto row = inside.removeFromTop (34);
        layout.name[i] = row.removeFromLeft (120);
        layout.clear[i] = row.removeFromRight (70).reduced (0, 3);
        row.removeFromRight (8);
        layout.learn[i] = row.removeFromRight (130).reduced (0, 3);
        // The mapping text takes what the fixed parts of the row leave: 524 - 120 - 70 - 8 - 130 =
        // 196 px.
        layout.mapping[i] = row;
    }

    inside.removeFromTop (8);
    layout.inputs = inside.removeFromTop (24);
    layout.lastMessage = inside.removeFromTop (24);
    layout.deviceProblem = inside.removeFromTop (24);
    layout.saveProblem = inside.removeFromTop (24);
    layout.autostartProblem = inside.removeFromTop (24);

    auto stage = inside.removeFromTop (30);
    layout.stageLabel = stage.removeFromLeft (200);
    layout.warningField = stage.removeFromLeft (50).reduced (0, 2);
    stage.removeFromLeft (6);
    layout.warningUnit = stage.removeFromLeft (120);
    layout.dangerField = stage.removeFromLeft (50).reduced (0, 2);
    stage.removeFromLeft (6);
    // The danger unit takes the rest of the stage line: 524 - 200 - 50 - 6 - 120 - 50 - 6 = 92 px.
    layout.dangerUnit = stage;

    // The bottom strip is taken from the bottom of what remains below the stage line, so Close and
    // the toggle sit at the card's inner bottom edge.
    auto bottom = inside.removeFromBottom (32);
    layout.close = bottom.removeFromRight (90);
    layout.startWithDesktop = bottom.removeFromLeft (260);
    return layout;
}

void ControlsOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::scrim);

    // The layout is recomputed here rather than stored, so the painted card always matches the
    // bounds resized gives the children.
    const auto card = computeLayout (getWidth(), getHeight()).card.toFloat();
    g.setColour (Palette::panelBackground);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (card, 12.0f, 1.0f);
}

void ControlsOverlay::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight());
    title.setBounds (layout.title);

    for (size_t i = 0; i < (size_t) rows; ++i)
    {
        names[i].setBounds (layout.name[i]);
        mappings[i].setBounds (layout.mapping[i]);
        learnButtons[i].setBounds (layout.learn[i]);
        clearButtons[i].setBounds (layout.clear[i]);
    }

    inputsLabel.setBounds (layout.inputs);
    lastMessageLabel.setBounds (layout.lastMessage);
    deviceProblemLabel.setBounds (layout.deviceProblem);
    saveProblemLabel.setBounds (layout.saveProblem);
    autostartProblemLabel.setBounds (layout.autostartProblem);
    stageLabel.setBounds (layout.stageLabel);
    warningField.setBounds (layout.warningField);
    warningUnit.setBounds (layout.warningUnit);
    dangerField.setBounds (layout.dangerField);
    dangerUnit.setBounds (layout.dangerUnit);
    startWithDesktop.setBounds (layout.startWithDesktop);
    closeButton.setBounds (layout.close);
    shareButton.setBounds (layout.share);
    linksLabel.setBounds (layout.links);
    qrCode.setBounds (layout.qr);
    shareProblemLabel.setBounds (layout.shareProblem);
    newLinkButton.setBounds (layout.newLink);
}

juce::String ControlsOverlay::mappingText (const std::optional<MidiTrigger>& trigger, bool learning)
{
    // Learning wins over any stored trigger, so a row waiting for a press never shows its old
    // mapping.
    if (learning)
        return "Press a pedal...";

    return trigger.has_value() ? trigger->describe() : juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
}

juce::String ControlsOverlay::saveProblemText (const juce::String& reason)
{
    // An empty reason gives an empty line, which leaves the label blank after a save that worked.
    return reason.isEmpty() ? juce::String() : "Pedals not saved: " + reason;
}

void ControlsOverlay::update (const PedalMappings& pedalMappings, Command learning, const Status& status)
{
    const auto& inputs = status.inputs;
    const auto& lastMessage = status.lastMessage;

    for (size_t i = 0; i < (size_t) rows; ++i)
    {
        const auto command = PedalMappings::commands[i];
        // The waiting row turns amber and its button reads Cancel; the owner's onLearn switches
        // learning back off when the same command comes again, so a second click ends the wait.
        const auto waiting = command == learning;
        mappings[i].setText (mappingText (pedalMappings.triggerFor (command), waiting), juce::dontSendNotification);
        mappings[i].setColour (juce::Label::textColourId, waiting ? Palette::amber : Palette::secondaryText);
        learnButtons[i].setButtonText (waiting ? "Cancel" : "Learn");
    }

    inputsLabel.setText ("Inputs: " + (inputs.isEmpty() ? juce::String ("none") : inputs.joinIntoString (", ")),
        juce::dontSendNotification);
    lastMessageLabel.setText ("Last message: " + (lastMessage.isEmpty() ? juce::String ("none") : lastMessage),
        juce::dontSendNotification);
    deviceProblemLabel.setText (status.deviceProblem, juce::dontSendNotification);
    saveProblemLabel.setText (saveProblemText (status.saveProblem), juce::dontSendNotification);
    // With dontSendNotification, onStartWithDesktop does not fire, so showing the entry's state
    // never rewrites the entry.
    startWithDesktop.setToggleState (status.startsWithDesktop, juce::dontSendNotification);
    autostartProblemLabel.setText (
        status.autostartProblem.isEmpty() ? juce::String() : "Start with the desktop: " + status.autostartProblem,
        juce::dontSendNotification);
}

void ControlsOverlay::setStageThresholds (StageFacts::Thresholds thresholds)
{
    warningField.setText (juce::String (thresholds.warningSeconds), juce::dontSendNotification);
    dangerField.setText (juce::String (thresholds.dangerSeconds), juce::dontSendNotification);
}

void ControlsOverlay::stageFieldEdited()
{
    // Both fields are sent together, whichever one changed, and an empty field reads as 0.
    if (onStageThresholds != nullptr)
        onStageThresholds ({ warningField.getText().getIntValue(), dangerField.getText().getIntValue() });
}

void ControlsOverlay::setSharing (const Sharing& sharing)
{
    shareButton.setToggleState (sharing.on, juce::dontSendNotification);
    linksLabel.setText (sharing.on ? sharing.links.joinIntoString ("\n") : juce::String(), juce::dontSendNotification);
    // With sharing off the QR code is cleared. StringArray's operator[] returns an empty string
    // for an index out of range, so an empty link list also gives an empty QR text.
    qrCode.setText (sharing.on ? sharing.links[0] : juce::String());
    // The problem is shown whether sharing is on or off, because it tells why sharing could not
    // start.
    shareProblemLabel.setText (sharing.problem, juce::dontSendNotification);
    newLinkButton.setVisible (sharing.on);
}

void ControlsOverlay::visibilityChanged()
{
    // This fires only on becoming visible; hiding the overlay calls nothing.
    if (isVisible() && onShown != nullptr)
        onShown();
}
