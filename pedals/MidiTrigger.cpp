/*
 * Turns a trigger into the operator's label and into the mappings file's three words, and reads
 * those words back. Reading refuses anything that is not a known kind, a channel from 1 to 16 and
 * a number up to 127.
 */
#include "pedals/MidiTrigger.h"

namespace
{
// Indexed by Kind's value, so its order must stay that of the enum: note, controller, program.
const char* const kindWords[] = { "note", "cc", "program" };
} // namespace

juce::String MidiTrigger::describe() const
{
    const auto ch = " ch " + juce::String (channel);

    switch (kind)
    {
        case Kind::controller: return "CC " + juce::String (number) + ch;
        case Kind::program: return "Program " + juce::String (number) + ch;
        case Kind::note: break;
    }

    // Middle C (60) is C3.
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The octave is number / 12 - 2. For example, 60 gives names[0] "C" and octave 3, so "Note C3
    // ch 1", while 61 gives "Note C#3 ch 1".
    return "Note " + juce::String (names[number % 12]) + juce::String (number / 12 - 2) + ch;
}

juce::String MidiTrigger::toText() const
{
    return juce::String (kindWords[(int) kind]) + " " + juce::String (channel) + " " + juce::String (number);
}

std::optional<MidiTrigger> MidiTrigger::fromText (const juce::String& text)
{
    const auto words = juce::StringArray::fromTokens (text.trim(), " \t", {});

    // The digit-only and length checks come before getIntValue, so a sign, a letter or a long run
    // of digits never reaches the range test below.
    if (words.size() != 3 || ! words[1].containsOnly ("0123456789") || ! words[2].containsOnly ("0123456789")
        || words[1].length() > 2 || words[2].length() > 3)
        return std::nullopt;

    MidiTrigger trigger;
    trigger.channel = words[1].getIntValue();
    trigger.number = words[2].getIntValue();

    if (trigger.channel < 1 || trigger.channel > 16 || trigger.number > 127)
        return std::nullopt;

    for (int i = 0; i < 3; ++i)
    {
        if (words[0] == kindWords[i])
        {
            trigger.kind = (Kind) i;
            return trigger;
        }
    }

    return std::nullopt;
}
