#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What a pedal sends that a command can be mapped to: the kind of message, its channel and its
    number. Never its velocity or value: a pedal pressed harder is the same pedal. Plain logic.
*/
struct MidiTrigger
{
    enum class Kind
    {
        note,
        controller,
        program
    };

    Kind kind = Kind::note;
    int channel = 1; // 1 to 16
    int number = 0;  // 0 to 127

    bool operator== (const MidiTrigger& other) const
    {
        return kind == other.kind && channel == other.channel && number == other.number;
    }

    bool operator!= (const MidiTrigger& other) const { return ! operator== (other); }

    /** As the operator reads it: "CC 22 ch 1", "Note C3 ch 10", "Program 5 ch 1". */
    juce::String describe() const;

    /** As the mappings file stores it: "cc 1 22", "note 10 60", "program 1 5". */
    juce::String toText() const;
    static std::optional<MidiTrigger> fromText (const juce::String& text);
};
