#pragma once

#include "pedals/MidiStream.h"
#include "pedals/SequencerPorts.h"

#include <mutex>
#include <thread>

/**
    The ALSA sequencer's MIDI inputs, on one thread that sleeps in poll without a time-out. It
    listens to the system announce port: ports and clients that start and exit open and close
    inputs as SequencerPorts decides (a device plugged back is a new subscription, whatever its
    numbers). The sequencer is asked to deliver only channel messages and those announcements:
    a clock, active sensing or System Exclusive never wakes the program. Without a sequencer (no
    sound hardware, its module not loaded) the thread waits, without polling, for its device to
    appear. The alsa-lib calls stay here; what they decide is plain code.
*/
class AlsaSequencer
{
public:
    /** Called on the sequencer's thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sequencerMessage (const juce::String& input, const MidiStream::Message& message) = 0;
        virtual void sequencerInputClosed (const juce::String& input) = 0;
        virtual void sequencerInputsChanged() = 0;
    };

    explicit AlsaSequencer (Listener& listener);
    ~AlsaSequencer();

    /** The inputs open now, by name (any thread). */
    juce::StringArray getInputNames() const;

    static constexpr const char* devicePath = "/dev/snd/seq";

private:
    class Session;

    void run();
    bool waitForDevice (bool untilAChange);

    Listener& listener;
    int wake[2] = { -1, -1 };
    std::thread thread;

    mutable std::mutex namesLock;
    juce::StringArray names;
};
