#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/**
    A raw MIDI byte stream (a FIFO or a character device) cut into its channel messages: Note
    On and Off, controllers, Program Change, aftertouch and pitch bend, with running status.
    Everything else is dropped here, on the reading thread, at no cost to the rest of the
    program: realtime bytes (clock, active sensing, start and stop), wherever they fall, even
    inside another message; System Exclusive of any length, never held (nothing grows, however
    long it is or if its end never comes); the other system messages with their data bytes.
    A stream that starts in the middle of a message waits for the next status byte. Plain
    logic, one thread at a time.
*/
class MidiStream
{
public:
    /** A complete channel message: status byte first, 2 or 3 bytes. */
    struct Message
    {
        std::array<juce::uint8, 3> bytes {};
        int size = 0;
    };

    /** Feeds bytes; each complete channel message is handed over as it ends. */
    void push (const juce::uint8* data, size_t count, const std::function<void (const Message&)>& onMessage);

    /** The device was closed: what it was in the middle of is forgotten. */
    void reset();

    /** How many data bytes follow a status byte (-1 for a System Exclusive's, until its end). */
    static int dataBytesAfter (juce::uint8 status);

private:
    juce::uint8 status = 0;     // the running status; 0 while none holds
    bool channelStatus = false; // whether the data bytes belong to a channel message
    int expected = 0;           // data bytes the message takes
    Message pending;
};
