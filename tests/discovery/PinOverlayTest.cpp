#include "app/MainComponent.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST (PinOverlay, OnlyTheFirstFourAsciiDigitsAreKept)
{
    struct Case
    {
        const char* entered;
        const char* kept;
    };

    const Case cases[] = {
        { "1234", "1234" },
        { "12a3-45", "1234" },
        { " 9 8 7 ", "987" },
        { "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", "" },                 // Arabic-Indic digits
        { "\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94", "" }, // full-width digits
        { "12345", "1234" },
        { "", "" },
        { "PIN: 0007!", "0007" },
    };

    for (auto& c : cases)
        EXPECT_EQ (RemotePinOverlay::filterDigits (juce::String (juce::CharPointer_UTF8 (c.entered))), c.kept)
            << c.entered;
}

TEST (PinOverlay, TheFieldFiltersEveryEditIncludingPastesAndInsertions)
{
    MainComponent main;
    auto& editor = main.pinOverlay.pinEditor;
    main.pinOverlay.showForHost();

    editor.insertTextAtCaret ("9a8-7 6 5");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return editor.getText() == "9876"; }));

    // A digit typed in the middle pushes the last one out.
    editor.setText ("1234", false);
    editor.setCaretPosition (2);
    editor.insertTextAtCaret ("0");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return editor.getText() == "1203"; }));

    // A second request while the card is up (a host asks again after a wrong PIN) keeps the
    // entry and the error for the operator; a request after the card went starts afresh.
    main.pinOverlay.errorLabel.setText ("Incorrect PIN. Try again.", juce::dontSendNotification);
    main.pinOverlay.showForHost();
    EXPECT_EQ (editor.getText(), "1203");
    EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "Incorrect PIN. Try again.");
    EXPECT_TRUE (main.pinOverlay.isVisible());

    // Asked again while the operator types: the next digit adds to what was typed, rather than
    // replacing a selection of it.
    editor.setText ("12", false);
    editor.setCaretPosition (2);
    main.pinOverlay.showForHost();
    MessageLoop::runFor (std::chrono::milliseconds (50));
    editor.insertTextAtCaret ("3");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return editor.getText() == "123"; })) << editor.getText();

    main.pinOverlay.setVisible (false);
    main.pinOverlay.showForHost();
    EXPECT_EQ (editor.getText(), "");
    EXPECT_EQ (main.pinOverlay.errorLabel.getText(), "");
    EXPECT_TRUE (main.pinOverlay.isVisible());
}

TEST (PinOverlay, ItsButtonsAreThePlainWhiteButtonsWithBlackText)
{
    // Unnamed buttons: the look and feel paints them white with black text, whatever their
    // colour ids say (a named "Connect" would be drawn in the green of a "primary" one).
    MainComponent main;
    main.pinOverlay.setBounds (main.getLocalBounds());
    main.pinOverlay.showForHost();

    for (auto* button : { &main.pinOverlay.cancelButton, &main.pinOverlay.connectButton })
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_TRUE (button->getName().isEmpty());

        auto image = button->createComponentSnapshot (button->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (8, image.getHeight() / 2), juce::Colours::white); // beside the text

        int dark = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            dark += image.getPixelAt (x, image.getHeight() / 2).getBrightness() < 0.3f ? 1 : 0;

        EXPECT_GT (dark, 2) << "black text across the middle";
    }
}

TEST (PinOverlay, LayoutCentresTheCardWhateverTheWindow)
{
    auto standard = RemotePinOverlay::computeLayout (1200, 800);
    EXPECT_EQ (standard.card, juce::Rectangle<int> (440, 290, 320, 220));
    EXPECT_EQ (standard.title, juce::Rectangle<int> (20, 20, 280, 28));
    EXPECT_EQ (standard.error, juce::Rectangle<int> (20, 56, 280, 18));
    EXPECT_EQ (standard.editor, juce::Rectangle<int> (20, 82, 280, 44));
    EXPECT_EQ (standard.cancel, juce::Rectangle<int> (20, 142, 134, 36));
    EXPECT_EQ (standard.connect, juce::Rectangle<int> (166, 142, 134, 36));

    EXPECT_EQ (RemotePinOverlay::computeLayout (300, 200).card, juce::Rectangle<int> (-10, -10, 320, 220));
    EXPECT_EQ (RemotePinOverlay::computeLayout (0, 0).card, juce::Rectangle<int> (-160, -110, 320, 220));
}

TEST (PinOverlay, ReturnAndConnectSubmitTheTrimmedTextAndCancelDisconnects)
{
    MainComponent main;
    juce::StringArray submitted;
    main.pinOverlay.onSubmit = [&] (const juce::String& text) { submitted.add (text); };
    main.pinOverlay.showForHost();

    main.pinOverlay.pinEditor.setText ("12", false);
    main.pinOverlay.connectButton.triggerClick();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return submitted.size() == 1; }));

    main.pinOverlay.pinEditor.setText ("4321", false);
    main.pinOverlay.pinEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return submitted.size() == 2; }));
    EXPECT_EQ (submitted, (juce::StringArray { "12", "4321" }));
    EXPECT_TRUE (main.pinOverlay.isVisible());

    main.remote = std::make_unique<RemoteConnection>();
    main.remote->client = std::make_shared<RCClient> (main.hostEvents);
    main.pinOverlay.cancelButton.triggerClick();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return main.remote == nullptr; }));
    EXPECT_FALSE (main.pinOverlay.isVisible());
    EXPECT_EQ (main.statusLabel.getText(), "Status : No Connection");
}

TEST (PinOverlay, TheMainComponentRefusesWrongLengthsWithTheOverlaysErrorLine)
{
    MainComponent main;
    main.pinOverlay.showForHost();
    main.pinOverlay.pinEditor.setText ("123", false);
    main.pinOverlay.connectButton.triggerClick();
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return main.pinOverlay.errorLabel.getText() == "Enter a 4-digit PIN."; }));
}
