/*
 * Lays out and draws the transport row. The constructor wires each TouchButton to its
 * PanelCommands call and to a wouldTake query that decides whether a press is shown. buttonBounds
 * splits the width into equal columns. flash holds one command's button down for flashMs through
 * the timer, and a new flash first releases the button that was flashing. paint draws only the
 * card behind the buttons.
 */
#include "panels/RemoteControlPanel.h"

#include "lookandfeel/Palette.h"
#include "lookandfeel/Surface.h"

#include <algorithm>

namespace
{
// margin pads the left and right, top pads above and below the buttons, and gap separates
// neighbours.
constexpr int margin = 8;
constexpr int top = 6;
constexpr int gap = 6;
} // namespace

//==============================================================================
juce::Colour RemoteControlPanel::TouchButton::bodyColour (bool highlighted, bool down)
{
    // A pressed button is green whether or not it is hovered.
    if (down)
        return Palette::pressedGreen;

    return highlighted ? Palette::outline : Palette::surface;
}

void RemoteControlPanel::TouchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The body is inset 2 pixels on each side and clamped at zero for tiny buttons.
    const auto body = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4),
        (float) juce::jmax (0, getHeight() - 4));

    // A press that will be dropped is not shown as taken.
    g.setColour (bodyColour (highlighted, down && (flashed || takesPress == nullptr || takesPress())));
    g.fillRoundedRectangle (body, 8.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (body, 8.0f, 1.0f);

    // The caption gets 4 pixels inside the body on each side and wraps to at most two lines.
    const auto captionWidth = juce::jmax (0, juce::roundToInt (body.getWidth()) - 8);
    const auto captionHeight = juce::jmax (0, juce::roundToInt (body.getHeight()) - 8);

    g.setColour (Palette::primaryText);
    g.setFont (juce::FontOptions (12.0f, juce::Font::bold));
    g.drawFittedText (getButtonText(), { 6, 6, captionWidth, captionHeight }, juce::Justification::centred, 2);
}

//==============================================================================
RemoteControlPanel::RemoteControlPanel (PanelCommands& commandsToUse) : commands (commandsToUse)
{
    playButton.onClick = [this] { commands.play(); };
    pauseButton.onClick = [this] { commands.pause(); };
    stopButton.onClick = [this] { commands.stop(); };
    selectPrevButton.onClick = [this] { commands.selectPrev(); };
    selectNextButton.onClick = [this] { commands.selectNext(); };
    playPrevButton.onClick = [this] { commands.playPrev(); };
    playNextButton.onClick = [this] { commands.playNext(); };

    // buttonsInOrder and PanelCommands::commands share one order, so index i pairs each button
    // with its command; the command is captured by value for wouldTake.
    const auto buttons = buttonsInOrder();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto command = PanelCommands::commands[i];
        buttons[i]->takesPress = [this, command] { return commands.wouldTake (command); };
        addAndMakeVisible (buttons[i]);
    }
}

void RemoteControlPanel::flash (Command command)
{
    const auto buttons = buttonsInOrder();
    // commands does not hold none, so flash(none) or any unlisted value does nothing.
    const auto found = std::find (PanelCommands::commands.begin(), PanelCommands::commands.end(), command);

    if (found == PanelCommands::commands.end())
        return;

    // Only one button flashes at a time. Restarting the timer gives the new flash its full
    // flashMs.
    if (flashing != nullptr)
    {
        flashing->flashed = false;
        flashing->setState (juce::Button::buttonNormal);
    }

    flashing = buttons[(size_t) std::distance (PanelCommands::commands.begin(), found)];
    flashing->flashed = true;
    flashing->setState (juce::Button::buttonDown);
    startTimer (flashMs);
}

void RemoteControlPanel::timerCallback()
{
    // The timer is one-shot: each flash ends after a single callback.
    stopTimer();

    if (flashing != nullptr)
    {
        flashing->flashed = false;

        // A button the user is still holding stays down.
        if (! flashing->isMouseButtonDown())
            flashing->setState (juce::Button::buttonNormal);
    }

    flashing = nullptr;
}

std::array<RemoteControlPanel::TouchButton*, RemoteControlPanel::numButtons> RemoteControlPanel::buttonsInOrder()
{
    return { &playButton, &pauseButton, &stopButton, &selectPrevButton, &selectNextButton, &playPrevButton,
        &playNextButton };
}

//==============================================================================
void RemoteControlPanel::paint (juce::Graphics& g)
{
    Surface::paintCard (g, Surface::cardArea (getWidth(), getHeight()), 8.0f, Palette::surface, Palette::outline);
}

void RemoteControlPanel::resized()
{
    const auto bounds = buttonBounds (getWidth(), getHeight());
    const auto buttons = buttonsInOrder();

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (bounds[i]);
}

std::array<juce::Rectangle<int>, RemoteControlPanel::numButtons> RemoteControlPanel::buttonBounds (int width,
    int height)
{
    // For a 500 × 60 panel: inner is 484, each button is (484 − 36) / 7 = 64 wide at x = 8, 78,
    // 148 and so on, and 48 high.
    const auto inner = juce::jmax (0, width - 2 * margin);

    // Negative for a panel narrower than its gaps: the buttons then overlap with no width.
    const auto buttonWidth = (inner - (numButtons - 1) * gap) / numButtons;
    const auto buttonHeight = juce::jmax (0, height - 2 * top);

    std::array<juce::Rectangle<int>, numButtons> bounds;

    for (int i = 0; i < numButtons; ++i)
        bounds[(size_t) i] = { margin + i * (buttonWidth + gap), top, juce::jmax (0, buttonWidth), buttonHeight };

    return bounds;
}
