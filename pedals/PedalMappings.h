#pragma once

#include "panels/PanelCommands.h"
#include "pedals/MidiTrigger.h"

#include <array>

/**
    Which pedal gives which of the control panel's seven commands, and the small file they are
    kept in beside the recent hosts: one line a mapping, "playNext cc 1 22". With no file there
    is no mapping, so nothing fires by accident; a damaged file, or lines of it, are ignored.
    Plain logic, message thread.
*/
class PedalMappings
{
public:
    using Command = PanelCommands::Command;

    /** The seven, in the control panel's order. */
    static constexpr auto commands = PanelCommands::commands;

    std::optional<MidiTrigger> triggerFor (Command command) const;

    /** The command a pedal gives, none when it is not mapped. */
    Command commandFor (const MidiTrigger& trigger) const;

    /** Maps the pedal to the command; a pedal another command had moves to this one. */
    void learn (Command command, const MidiTrigger& trigger);
    void clear (Command command);

    juce::String fileText() const;
    static PedalMappings fromFileText (const juce::StringArray& lines);

    static juce::File fileIn (const juce::File& dataFolder);
    static PedalMappings load (const juce::File& dataFolder);
    /** Replaces the file; the reason when it could not be written. */
    juce::Result save (const juce::File& dataFolder) const;

    bool operator== (const PedalMappings& other) const { return triggers == other.triggers; }

private:
    static int indexOf (Command command);

    std::array<std::optional<MidiTrigger>, commands.size()> triggers;
};
