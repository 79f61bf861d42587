#include "app/FootControllers.h"

#include "app/Autostart.h"
#include "storage/AppData.h"

FootControllers::FootControllers (juce::Component& root, Show& showToUse) : show (showToUse)
{
    pedals = PedalMappings::load (AppData::dataFolder());
    midiInputs.onPress = [this] (const MidiTrigger& press) { pressed (press); };
    midiInputs.onMessage = [this] (const juce::String& text)
    {
        lastMessage = text;
        refresh();
    };
    midiInputs.onInputsChanged = [this] { refresh(); };

    button.onClick = [this] { showOverlay (true); };
    root.addAndMakeVisible (button);
    root.addChildComponent (overlay);

    overlay.onClose = [this] { showOverlay (false); };
    overlay.onLearn = [this] (PanelCommands::Command command)
    {
        learning = learning == command ? PanelCommands::Command::none : command;
        refresh();
    };
    overlay.onStartWithDesktop = [this] (bool enabled)
    {
        // What the desktop will do is what the file says, whatever the click asked.
        const auto written = Autostart::setEnabled (enabled);
        autostartProblem = written.wasOk() ? juce::String() : written.getErrorMessage();
        refresh();
    };
    overlay.onClear = [this] (PanelCommands::Command command)
    {
        pedals.clear (command);
        save();
    };
}

void FootControllers::layOut (int width, int height, int strip)
{
    button.setBounds (width - 110, height - strip + 6, 100, juce::jmax (0, strip - 12));
    overlay.setBounds (0, 0, width, height);
}

void FootControllers::showOverlay (bool shouldShow)
{
    learning = PanelCommands::Command::none;
    refresh();
    overlay.setVisible (shouldShow);

    // Message texts are only handed over while the overlay shows them.
    midiInputs.setWatching (shouldShow);

    // The page's native window would be drawn over the overlay.
    show.setPageCovered (shouldShow || (isPageCoveredElsewhere != nullptr && isPageCoveredElsewhere()));

    if (shouldShow)
        overlay.toFront (false);
}

void FootControllers::refresh()
{
    overlay.update (pedals, learning,
        { midiInputs.getInputNames(), lastMessage, midiInputs.getDeviceProblem(), saveProblem, Autostart::isEnabled(),
            autostartProblem });
}

void FootControllers::save()
{
    // A mapping that is not on disk is lost at the next start: the operator must know now.
    const auto saved = pedals.save (AppData::dataFolder());
    saveProblem = saved.wasOk() ? juce::String() : saved.getErrorMessage();
    refresh();
}

void FootControllers::pressed (const MidiTrigger& press)
{
    // Learning: the first press is the pedal for the command waiting; another command's moves.
    if (learning != PanelCommands::Command::none)
    {
        pedals.learn (learning, press);
        learning = PanelCommands::Command::none;
        save();
        return;
    }

    const auto command = pedals.commandFor (press);

    if (command == PanelCommands::Command::none)
        return;

    // The control panel's gate and rules (Play Next and Play Prev at most once in 400 ms; the
    // same press twice within 30 ms was one already); its button lights only for a command that
    // went out.
    if (show.commands.perform (command, ShowCommands::Gate::controls))
        show.controlPanel.flash (command);
}
