/*
 * Turns each input's messages into verdicts under one lock. Each input name gets its own
 * MidiPresses, created by the map on first use. The last press and its time are shared by all
 * inputs, so the same press arriving from a second input is dropped.
 */
#include "pedals/MidiJudge.h"

#include <juce_audio_basics/juce_audio_basics.h>

MidiJudge::Verdict MidiJudge::judge (const juce::String& input, const MidiStream::Message& message, double nowMs)
{
    Verdict verdict;
    // watching is atomic, so it is read without the lock.
    verdict.showText = watching;

    const std::lock_guard<std::mutex> guard (lock);
    auto press = presses[input].pressOf (message.bytes.data(), message.size);

    if (! press.has_value())
        return verdict;

    // One press however many ways it arrives within the window; the window runs from the
    // press that was given, so that a long bounce cannot chain presses along.
    const auto repeat = lastPress == press && nowMs - lastPressMs < samePressWithinMs;

    if (! repeat)
    {
        lastPress = press;
        lastPressMs = nowMs;
        verdict.press = press;
    }

    return verdict;
}

void MidiJudge::forgetInput (const juce::String& input)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The next message from this input creates a fresh MidiPresses with no values.
    presses.erase (input);
}

juce::String MidiJudge::describe (const MidiStream::Message& m)
{
    const juce::MidiMessage message (m.bytes.data(), m.size);
    const auto channel = ", ch " + juce::String (message.getChannel());

    if (message.isController())
        return "CC " + juce::String (message.getControllerNumber()) + " = "
            + juce::String (message.getControllerValue()) + channel;

    if (message.isNoteOn (true) || message.isNoteOff (true))
        return juce::String (message.isNoteOn() ? "Note On " : "Note Off ")
            + juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, true, 3) + " velocity "
            + juce::String (message.getVelocity()) + channel;

    if (message.isProgramChange())
        return "Program " + juce::String (message.getProgramChangeNumber()) + channel;

    // Any other message gets JUCE's own description.
    return message.getDescription();
}
