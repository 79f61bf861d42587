#pragma once

#include "pedals/InputThread.h"
#include "pedals/MidiStream.h"

/**
    A raw MIDI byte stream named by QUENTARO_MIDI_DEVICE (what a test or a bench feeds a pedal's
    bytes through, or a device's raw node), read on a thread of its own that sleeps in poll.
    Only a character device or a FIFO is read: anything else (a regular file would replay its
    presses for ever) is refused with the reason. A FIFO is held open for writing too, so that it
    never ends while no writer has it (writers come and go as a pedal is unplugged and plugged);
    a device that ends or fails is closed and opened again a second later, as is a path that
    does not exist yet.
*/
class RawMidiDevice
{
public:
    /** Called on the reading thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void rawMessage (const MidiStream::Message& message) = 0;
        virtual void rawClosed() = 0;
        virtual void rawRefused (const juce::String& reason) = 0;
    };

    RawMidiDevice (const juce::String& path, Listener& listener);
    ~RawMidiDevice();

    /** Why a path cannot be read as a MIDI device, or empty when it can be (or may be, once it
        exists). */
    static juce::String refusalOf (const juce::String& path);

    static constexpr int reopenAfterMs = 1000;

private:
    void run();

    const juce::String path;
    Listener& listener;
    InputThread reader; // last: it stops before what it reads goes
};
