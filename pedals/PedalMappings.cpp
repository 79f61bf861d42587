/*
 * Keeps one optional trigger per command, in the slot at that command's position in commands, and
 * indexOf links the two arrays. learn keeps each trigger in at most one slot. fileText writes one
 * line per filled slot, and fromFileText rebuilds the mappings through learn, so a file naming one
 * pedal twice ends with its last line.
 */
#include "pedals/PedalMappings.h"

#include "storage/DataFile.h"

int PedalMappings::indexOf (Command command)
{
    // A command not in the list gives -1, which every caller here treats as nothing to do.
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == command)
            return (int) i;

    return -1;
}

std::optional<MidiTrigger> PedalMappings::triggerFor (Command command) const
{
    const auto index = indexOf (command);
    return index >= 0 ? triggers[(size_t) index] : std::nullopt;
}

PedalMappings::Command PedalMappings::commandFor (const MidiTrigger& trigger) const
{
    for (size_t i = 0; i < commands.size(); ++i)
        if (triggers[i] == trigger)
            return commands[i];

    return Command::none;
}

void PedalMappings::learn (Command command, const MidiTrigger& trigger)
{
    const auto index = indexOf (command);

    if (index < 0)
        return;

    // Clearing every slot that holds the same trigger before filling this one keeps a pedal on one
    // command at most. Learning the same pair again leaves things as they were.
    for (auto& other : triggers)
        if (other == trigger)
            other.reset();

    triggers[(size_t) index] = trigger;
}

void PedalMappings::clear (Command command)
{
    if (const auto index = indexOf (command); index >= 0)
        triggers[(size_t) index].reset();
}

juce::String PedalMappings::fileText() const
{
    juce::StringArray lines;

    for (size_t i = 0; i < commands.size(); ++i)
        if (triggers[i].has_value())
            lines.add (PanelCommands::wordOf (commands[i]) + " " + triggers[i]->toText());

    // The text ends with a newline only when there is a line, so no mappings writes an empty file.
    return lines.joinIntoString ("\n") + (lines.isEmpty() ? "" : "\n");
}

PedalMappings PedalMappings::fromFileText (const juce::StringArray& lines)
{
    PedalMappings mappings;

    for (const auto& line : lines)
    {
        // The line splits at its first space: "playNext cc 1 22" gives the word "playNext" and the
        // trigger text "cc 1 22". An unknown word or an unreadable trigger drops that line alone.
        const auto command = PanelCommands::fromWord (line.trim().upToFirstOccurrenceOf (" ", false, false));

        if (command != Command::none)
            if (const auto trigger = MidiTrigger::fromText (line.trim().fromFirstOccurrenceOf (" ", false, false)))
                mappings.learn (command, *trigger);
    }

    return mappings;
}

juce::File PedalMappings::fileIn (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("PedalMappings.txt");
}

PedalMappings PedalMappings::load (const juce::File& dataFolder)
{
    // A real file is a few lines; a huge or binary one is read no further than this.
    return fromFileText (DataFile::readLines (fileIn (dataFolder), 64 * 1024, 256));
}

juce::Result PedalMappings::save (const juce::File& dataFolder) const
{
    return DataFile::replace (fileIn (dataFolder), fileText().toStdString());
}
