/*
 * Merges the sequencer and an optional raw device into callbacks on the message thread. The input
 * threads call the listener methods, and deliver() posts through a shared atomic pointer. The
 * destructor clears that pointer, so any call still queued finds null and does nothing. Text
 * hand-overs coalesce: at most one is queued at a time, and it reads the latest text when it runs.
 */
#include "pedals/MidiInputs.h"

#include <juce_events/juce_events.h>

namespace
{
// The raw device's input name in the judge.
constexpr const char* rawKey = "raw";
} // namespace

MidiInputs::MidiInputs() : rawPath (juce::SystemStats::getEnvironmentVariable ("QUENTARO_MIDI_DEVICE", {}))
{
    sequencer = std::make_unique<AlsaSequencer> (static_cast<AlsaSequencer::Listener&> (*this), judge);

    // The raw device exists only when the environment variable names a path.
    if (rawPath.isNotEmpty())
        raw = std::make_unique<RawMidiDevice> (rawPath, static_cast<RawMidiDevice::Listener&> (*this));
}

MidiInputs::~MidiInputs()
{
    // Both inputs are destroyed, their threads joined, before the target is cleared, so no post
    // can follow.
    raw = nullptr;
    sequencer = nullptr;
    target->store (nullptr);
}

juce::StringArray MidiInputs::getInputNames() const
{
    auto names = sequencer->getInputNames();

    // The raw path is listed only while the device has not been refused.
    if (raw != nullptr && rawRefusal.isEmpty())
        names.add (rawPath);

    return names;
}

void MidiInputs::post (std::function<void (MidiInputs&)> call)
{
    juce::MessageManager::callAsync (
        [weak = target, call = std::move (call)]
        {
            if (auto* self = weak->load())
                call (*self);
        });
}

void MidiInputs::deliver (const MidiStream::Message& message, const MidiJudge::Verdict& verdict)
{
    // An input's thread.
    if (verdict.press.has_value())
        post (
            [press = *verdict.press] (MidiInputs& self)
            {
                if (self.onPress != nullptr)
                    self.onPress (press);
            });

    if (! verdict.showText)
        return;

    {
        const std::lock_guard<std::mutex> guard (textLock);
        latestText = MidiJudge::describe (message);

        // When a hand-over is already queued, only latestText changes; the queued call will read
        // it.
        if (std::exchange (textPosted, true))
            return;
    }

    post (
        [] (MidiInputs& self)
        {
            juce::String text;

            {
                const std::lock_guard<std::mutex> guard (self.textLock);
                text = self.latestText;
                // The flag is cleared under the same lock, so a message judged after this point
                // posts again.
                self.textPosted = false;
            }

            if (self.onMessage != nullptr)
                self.onMessage (text);
        });
}

void MidiInputs::sequencerMessage (const MidiStream::Message& message, const MidiJudge::Verdict& verdict)
{
    deliver (message, verdict);
}

void MidiInputs::sequencerInputsChanged()
{
    post (
        [] (MidiInputs& self)
        {
            if (self.onInputsChanged != nullptr)
                self.onInputsChanged();
        });
}

void MidiInputs::rawMessage (const MidiStream::Message& message)
{
    deliver (message, judge.judge (rawKey, message, juce::Time::getMillisecondCounterHiRes()));
}

void MidiInputs::rawClosed()
{
    // Forgetting the input makes its next opening start with no controller values.
    judge.forgetInput (rawKey);
}

void MidiInputs::rawRefused (const juce::String& reason)
{
    post (
        [reason] (MidiInputs& self)
        {
            self.rawRefusal = reason;

            if (self.onInputsChanged != nullptr)
                self.onInputsChanged();
        });
}
