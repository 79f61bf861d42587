#include "panels/PanelCommands.h"

juce::String PanelCommands::nameOf (Command command)
{
    switch (command)
    {
        case Command::play: return "Play";
        case Command::pause: return "Pause";
        case Command::stop: return "Stop";
        case Command::selectPrev: return "Select Prev";
        case Command::selectNext: return "Select Next";
        case Command::playPrev: return "Play Prev";
        case Command::playNext: return "Play Next";
        case Command::none: break;
    }

    return {};
}
