#pragma once

#include "show/MidiPresses.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <mutex>

/**
    Every MIDI input the system offers, opened and kept open: one plugged in later is opened
    within two seconds, one unplugged is let go, one plugged back works again. No MIDI system at all (no sound hardware) is normal: nothing opens.
    Also a raw MIDI byte stream, a FIFO or a character device named by QUENTARO_MIDI_DEVICE, read
    as one more input (what a test or a bench feeds a pedal's bytes through).

    Threads: JUCE's MIDI thread (and the raw stream's own) parse each message and find whether
    it is a pedal's press (MidiPresses, one per input); presses and the messages' texts go to the
    message thread. Everything else runs on the message thread.
*/
class MidiInputs : private juce::MidiInputCallback,
                   private juce::Timer
{
public:
    MidiInputs();
    ~MidiInputs() override;

    /** Message thread: a pedal's press. */
    std::function<void (const MidiTrigger& press)> onPress;

    /** Message thread: any message from any input, as text ("CC 22 = 127, ch 1"). */
    std::function<void (const juce::String& message)> onMessage;

    /** Message thread: the inputs open now changed. */
    std::function<void()> onInputsChanged;

    /** The inputs open now, by name (message thread). */
    juce::StringArray getInputNames() const;

    /** The text of a message as the Controls overlay shows it. */
    static juce::String describe (const juce::MidiMessage& message);

    static constexpr int rescanMs = 2000;

private:
    class RawDevice;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void received (const juce::String& inputKey, const juce::MidiMessage& message);
    void forgetPresses (const juce::String& inputKey);
    void timerCallback() override;
    void rescan();

    struct Open
    {
        juce::MidiDeviceInfo info;
        std::unique_ptr<juce::MidiInput> input;
    };

    std::vector<Open> open; // message thread
    std::unique_ptr<RawDevice> raw;

    // Per input, used on the MIDI threads.
    std::mutex pressesLock;
    std::map<juce::String, MidiPresses> presses;

    // What the MIDI threads post to: cleared on the message thread when this goes.
    std::shared_ptr<std::atomic<MidiInputs*>> target = std::make_shared<std::atomic<MidiInputs*>> (this);

    JUCE_DECLARE_NON_COPYABLE (MidiInputs)
};
