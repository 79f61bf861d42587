#include "panels/PanelCommands.h"

namespace
{
struct Names
{
    PanelCommands::Command command;
    const char* name;
    const char* word;
};

// The one list of the seven: the transport row's order, its buttons' names and the words files
// keep them by (never changed: a user's stored pedals name them).
constexpr Names names[] = {
    { PanelCommands::Command::play, "Play", "play" },
    { PanelCommands::Command::pause, "Pause", "pause" },
    { PanelCommands::Command::stop, "Stop", "stop" },
    { PanelCommands::Command::selectPrev, "Select Prev", "selectPrev" },
    { PanelCommands::Command::selectNext, "Select Next", "selectNext" },
    { PanelCommands::Command::playPrev, "Play Prev", "playPrev" },
    { PanelCommands::Command::playNext, "Play Next", "playNext" },
};

static_assert (std::size (names) == PanelCommands::commands.size());

const Names* find (PanelCommands::Command command)
{
    for (const auto& entry : names)
        if (entry.command == command)
            return &entry;

    return nullptr;
}
} // namespace

juce::String PanelCommands::nameOf (Command command)
{
    const auto* entry = find (command);
    return entry != nullptr ? entry->name : "";
}

juce::String PanelCommands::wordOf (Command command)
{
    const auto* entry = find (command);
    return entry != nullptr ? entry->word : "";
}

PanelCommands::Command PanelCommands::fromWord (const juce::String& word)
{
    for (const auto& entry : names)
        if (word == entry.word)
            return entry.command;

    return Command::none;
}
