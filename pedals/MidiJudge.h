#pragma once

#include "pedals/MidiPresses.h"
#include "pedals/MidiStream.h"

#include <map>
#include <mutex>

/**
    What becomes of each channel message the inputs deliver, decided on the thread that read it
    so that nothing else wakes for what nobody looks at: a pedal's press goes to the message
    thread unless the same press came within the last 30 ms (from another input, as when a
    pedal is also routed through another program, or from a bouncing switch); the message's
    text goes there only while someone watches (the Controls overlay is up, or a pedal is being
    learned). Each input keeps its controllers' state until it goes. Safe from any thread.
*/
class MidiJudge
{
public:
    struct Verdict
    {
        std::optional<MidiTrigger> press; // a press to give, none when it is no press or a repeat
        bool showText = false;            // whether the overlay wants the message's text
    };

    /** A complete channel message from an input (its name is the key), at a time in ms. */
    Verdict judge (const juce::String& input, const MidiStream::Message& message, double nowMs);

    /** The input went (or opened afresh): its controllers have no value. */
    void forgetInput (const juce::String& input);

    /** Whether message texts are wanted (message thread). */
    void setWatching (bool shouldWatch) { watching = shouldWatch; }

    /** The text of a message as the Controls overlay shows it ("CC 22 = 127, ch 1"). */
    static juce::String describe (const MidiStream::Message& message);

    static constexpr double samePressWithinMs = 30.0;

private:
    std::atomic<bool> watching { false };

    std::mutex lock;
    std::map<juce::String, MidiPresses> presses;
    std::optional<MidiTrigger> lastPress;
    double lastPressMs = 0.0;
};
