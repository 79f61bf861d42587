/*
 * Classifies one message at a time. Only controller messages read and write the stored last
 * values.
 */
#include "pedals/MidiPresses.h"

std::optional<MidiTrigger> MidiPresses::pressOf (const juce::uint8* bytes, int size)
{
    if (bytes == nullptr || size < 2)
        return std::nullopt;

    const auto status = bytes[0] & 0xf0;
    const auto channel = (bytes[0] & 0x0f) + 1;
    const auto number = bytes[1] & 0x7f;
    const auto value = size >= 3 ? bytes[2] & 0x7f : 0;

    // A first byte without the top bit is no status byte, so no press.
    if ((bytes[0] & 0x80) == 0)
        return std::nullopt;

    switch (status)
    {
        case 0x90:
            if (size >= 3 && value > 0)
                return MidiTrigger { MidiTrigger::Kind::note, channel, number };

            return std::nullopt;

        case 0xb0:
        {
            if (size < 3)
                return std::nullopt;

            // Example: channel 3, controller 22 gives index 2 * 128 + 22 = 278.
            auto& last = lastValues[(size_t) ((channel - 1) * 128 + number)];
            // -1 counts as below 64. Values 0, 127, 127, 0, 100 give presses at the first 127 and
            // at 100.
            const auto rose = value >= 64 && last < 64;
            last = (juce::int8) value;

            if (rose)
                return MidiTrigger { MidiTrigger::Kind::controller, channel, number };

            return std::nullopt;
        }

        case 0xc0: return MidiTrigger { MidiTrigger::Kind::program, channel, number };

        default: return std::nullopt;
    }
}
