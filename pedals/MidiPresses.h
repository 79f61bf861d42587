#pragma once

#include "pedals/MidiTrigger.h"

#include <array>

/**
    Which MIDI messages are a pedal's press: a Note On with a velocity above 0; a controller
    rising through 64 (a value of 64 or more after one below 64, or after none); a Program
    Change. Releases (Note Off, a Note On with velocity 0, a controller below 64) and everything
    else are no press, so a pedal that sends 127 down and 0 up fires once. One per input: it keeps
    that input's controllers' last values. Plain logic, one thread at a time (the MIDI thread's).
*/
class MidiPresses
{
public:
    MidiPresses() { forget(); }

    /** The press a complete MIDI message (status byte first) is, if it is one. */
    std::optional<MidiTrigger> pressOf (const juce::uint8* bytes, int size);

    /** The input was unplugged or opened again: no controller has a value. */
    void forget() { lastValues.fill (-1); }

private:
    std::array<juce::int8, 16 * 128> lastValues; // channel * 128 + controller; -1: none yet
};
