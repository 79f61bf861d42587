#pragma once

#include "pedals/AlsaSequencer.h"
#include "pedals/MidiJudge.h"
#include "pedals/RawMidiDevice.h"

#include <memory>

/**
    The foot controllers' MIDI inputs: the ALSA sequencer's devices and other programs' outputs
    (AlsaSequencer), and the raw byte stream named by QUENTARO_MIDI_DEVICE (RawMidiDevice).

    Threads: each input's own thread judges its messages (MidiJudge) and hands the message
    thread only what it needs: a press, and while the Controls overlay watches, the latest
    message's text (one hand-over however many came meanwhile). The callbacks and everything
    else run on the message thread.
*/
class MidiInputs : private AlsaSequencer::Listener,
                   private RawMidiDevice::Listener
{
public:
    MidiInputs();
    ~MidiInputs() override;

    /** Message thread: a pedal's press. */
    std::function<void (const MidiTrigger& press)> onPress;

    /** Message thread, while watching: the last channel message, as text ("CC 22 = 127, ch 1"). */
    std::function<void (const juce::String& message)> onMessage;

    /** Message thread: the inputs open now, or the raw device's state, changed. */
    std::function<void()> onInputsChanged;

    /** Whether the overlay wants every message's text (it is up, or learning). */
    void setWatching (bool shouldWatch) { judge.setWatching (shouldWatch); }

    /** The inputs open now, by name. */
    juce::StringArray getInputNames() const;

    /** Why the raw device named by QUENTARO_MIDI_DEVICE is not read; empty when it is. */
    juce::String getDeviceProblem() const { return rawRefusal; }

private:
    void sequencerMessage (const MidiStream::Message& message, const MidiJudge::Verdict& verdict) override;
    void sequencerInputsChanged() override;

    void rawMessage (const MidiStream::Message& message) override;
    void rawClosed() override;
    void rawRefused (const juce::String& reason) override;

    void deliver (const MidiStream::Message& message, const MidiJudge::Verdict& verdict);
    void post (std::function<void (MidiInputs&)> call);

    MidiJudge judge;

    // The latest text for the overlay, and whether a hand-over of it is on its way.
    std::mutex textLock;
    juce::String latestText;
    bool textPosted = false;

    juce::String rawPath, rawRefusal; // message thread
    std::unique_ptr<AlsaSequencer> sequencer;
    std::unique_ptr<RawMidiDevice> raw;

    // What the input threads post to: cleared on the message thread when this goes.
    std::shared_ptr<std::atomic<MidiInputs*>> target = std::make_shared<std::atomic<MidiInputs*>> (this);

    JUCE_DECLARE_NON_COPYABLE (MidiInputs)
};
