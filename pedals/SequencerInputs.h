#pragma once

#include "pedals/MidiJudge.h"
#include "pedals/SequencerPorts.h"

/**
    The ALSA sequencer's events as the MIDI thread meets them, turned into what to do: ports to
    subscribe to or let go (SequencerPorts), and for a channel message from a port listened to,
    its verdict (MidiJudge: a press, or a text for the overlay). A port let go, or opened afresh
    after a re-plug, forgets its controllers' state. Messages from any other port (one not
    opened, one already let go) count for nothing. Plain logic, the MIDI thread's; the judge is
    shared with the other inputs, so that a press arriving by two of them is one.
*/
class SequencerInputs
{
public:
    struct Event
    {
        enum class Kind
        {
            portFound,    // there at the start
            portStarted,  // announced
            portChanged,  // announced
            portExited,   // announced
            clientExited, // announced
            message       // a channel message from a port
        };

        Kind kind = Kind::message;
        SequencerPorts::Port port; // its address alone for an exit or a message
        MidiStream::Message message;
    };

    struct Outcome
    {
        std::vector<SequencerPorts::Action> actions;
        MidiJudge::Verdict verdict;
    };

    SequencerInputs (int ownClient, int ownProcess, MidiJudge& judge);

    Outcome handle (const Event& event, double nowMs);

    /** Everything present now, after events were lost. */
    Outcome resync (const std::vector<SequencerPorts::Port>& present);

    /** A subscription the sequencer refused (the port went meanwhile): not open after all. */
    void notOpened (SequencerPorts::Address address);

    juce::StringArray openNames() const { return ports.openNames(); }

    /** The judge's key for a port's messages. */
    static juce::String inputKey (SequencerPorts::Address address);

private:
    Outcome settled (std::vector<SequencerPorts::Action> actions);

    SequencerPorts ports;
    MidiJudge& judge;
};
