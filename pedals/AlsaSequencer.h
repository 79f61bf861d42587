#pragma once

#include "pedals/InputThread.h"
#include "pedals/SequencerInputs.h"

#include <mutex>

/**
    The ALSA sequencer's MIDI inputs, on one thread that sleeps in poll without a time-out. It
    listens to the system announce port: ports and clients that start and exit open and close
    inputs as SequencerInputs decides (a device plugged back is a new subscription, whatever its
    numbers), which also judges the messages of the ports open. The sequencer is asked to deliver only channel messages and those announcements:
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
        /** A channel message of a port listened to, judged. */
        virtual void sequencerMessage (const MidiStream::Message& message, const MidiJudge::Verdict& verdict) = 0;
        virtual void sequencerInputsChanged() = 0;
    };

    AlsaSequencer (Listener& listener, MidiJudge& judge);
    ~AlsaSequencer();

    /** The inputs open now, by name (any thread). */
    juce::StringArray getInputNames() const;

    static constexpr const char* devicePath = "/dev/snd/seq";

private:
    class Session;

    void run();
    bool waitForDevice (bool untilAChange);

    Listener& listener;
    MidiJudge& judge;
    mutable std::mutex namesLock;
    juce::StringArray names;

    InputThread thread; // last: it stops before what it reaches goes
};
