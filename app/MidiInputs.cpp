#include "app/MidiInputs.h"

#include <juce_audio_basics/midi/juce_MidiDataConcatenator.h>

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace
{
void quietAlsa (const char*, int, const char*, int, const char*, ...) {}
} // namespace

//==============================================================================
/** The raw MIDI byte stream of QUENTARO_MIDI_DEVICE, read on a thread of its own and parsed as
    JUCE parses a device's bytes. A FIFO is opened for writing too, so that it never reads as
    ended while no writer has it open (writers come and go as a pedal is unplugged and plugged);
    a device that fails or ends is opened again a second later. */
class MidiInputs::RawDevice
{
public:
    RawDevice (MidiInputs& ownerToUse, const juce::String& pathToUse) : owner (ownerToUse), path (pathToUse)
    {
        if (pipe2 (wake, O_CLOEXEC | O_NONBLOCK) == 0)
            reader = std::thread ([this] { run(); });
    }

    ~RawDevice()
    {
        if (! reader.joinable())
            return;

        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wake[1], &byte, 1);
        reader.join();
        ::close (wake[0]);
        ::close (wake[1]);
    }

    static constexpr const char* key = "raw";

    void handleIncomingMidiMessage (void*, const juce::MidiMessage& message) { owner.received (key, message); }
    void handlePartialSysexMessage (void*, const juce::uint8*, int, double) {}

private:
    bool stopRequested()
    {
        pollfd fd { wake[0], POLLIN, 0 };
        return ::poll (&fd, 1, 0) > 0;
    }

    void run()
    {
        juce::MidiDataConcatenator concatenator (2048);
        juce::uint8 buffer[256];

        while (! stopRequested())
        {
            struct stat info
            {};
            const auto isFifo = ::stat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
            const auto fd = ::open (path.toRawUTF8(), (isFifo ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);

            if (fd < 0)
            {
                pollfd wait { wake[0], POLLIN, 0 };
                ::poll (&wait, 1, 1000);
                continue;
            }

            concatenator.reset();

            for (;;)
            {
                pollfd fds[] = { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };

                if (::poll (fds, 2, -1) < 0 && errno != EINTR)
                    break;

                if (fds[1].revents != 0)
                    break;

                const auto n = ::read (fd, buffer, sizeof (buffer));

                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;

                if (n <= 0)
                    break; // ended or failed: opened again

                concatenator.pushMidiData (buffer, (int) n, juce::Time::getMillisecondCounterHiRes() * 0.001,
                    static_cast<void*> (nullptr), *this);
            }

            ::close (fd);
            owner.forgetPresses (key);
        }
    }

    MidiInputs& owner;
    const juce::String path;
    int wake[2] = { -1, -1 };
    std::thread reader;
};

//==============================================================================
MidiInputs::MidiInputs()
{
    // A machine without sound hardware has no MIDI sequencer, which is normal here: the ALSA
    // library would say so on standard error at every look for devices.
    snd_lib_error_set_handler (&quietAlsa);

    // Looked for every two seconds. (JUCE's device-list notices come from a broadcaster that
    // lives in a function's static and goes after the message loop, at the program's exit.)
    rescan();
    startTimer (rescanMs);

    if (const auto path = juce::SystemStats::getEnvironmentVariable ("QUENTARO_MIDI_DEVICE", {}); path.isNotEmpty())
        raw = std::make_unique<RawDevice> (*this, path);
}

MidiInputs::~MidiInputs()
{
    stopTimer();
    raw = nullptr;

    for (auto& device : open)
        device.input->stop();

    open.clear();
    target->store (nullptr);
}

juce::StringArray MidiInputs::getInputNames() const
{
    juce::StringArray names;

    for (const auto& device : open)
        names.add (device.info.name);

    if (raw != nullptr)
        names.add (juce::SystemStats::getEnvironmentVariable ("QUENTARO_MIDI_DEVICE", {}));

    return names;
}

void MidiInputs::timerCallback()
{
    rescan();
}

void MidiInputs::rescan()
{
    // Without the ALSA sequencer's device (no sound hardware, or its module not loaded) there is
    // no MIDI system, and asking it would read ALSA's configuration again every two seconds for
    // nothing. The device appears when a MIDI device is plugged in.
    const auto available = juce::File ("/dev/snd/seq").exists() ? juce::MidiInput::getAvailableDevices()
                                                                : juce::Array<juce::MidiDeviceInfo>();
    auto changed = false;

    // Gone: let go of (its presses forgotten, so that it starts afresh when it is back).
    for (auto it = open.begin(); it != open.end();)
    {
        if (available.contains (it->info))
        {
            ++it;
            continue;
        }

        it->input->stop();
        forgetPresses (it->info.identifier);
        it = open.erase (it);
        changed = true;
    }

    for (const auto& info : available)
    {
        if (std::any_of (open.begin(), open.end(), [&] (const Open& o) { return o.info == info; }))
            continue;

        if (auto input = juce::MidiInput::openDevice (info.identifier, this))
        {
            input->start();
            open.push_back ({ info, std::move (input) });
            changed = true;
        }
    }

    if (changed && onInputsChanged != nullptr)
        onInputsChanged();
}

void MidiInputs::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    received (source != nullptr ? source->getIdentifier() : juce::String(), message);
}

void MidiInputs::forgetPresses (const juce::String& inputKey)
{
    const std::lock_guard<std::mutex> guard (pressesLock);
    presses.erase (inputKey);
}

void MidiInputs::received (const juce::String& inputKey, const juce::MidiMessage& message)
{
    // A MIDI thread.
    std::optional<MidiTrigger> press;

    {
        const std::lock_guard<std::mutex> guard (pressesLock);
        press = presses[inputKey].pressOf (message.getRawData(), message.getRawDataSize());
    }

    juce::MessageManager::callAsync (
        [weak = target, press, text = describe (message)]
        {
            auto* self = weak->load();

            if (self == nullptr)
                return;

            // The command first: the overlay's text can wait for it.
            if (press.has_value() && self->onPress != nullptr)
                self->onPress (*press);

            if (self->onMessage != nullptr)
                self->onMessage (text);
        });
}

juce::String MidiInputs::describe (const juce::MidiMessage& message)
{
    const auto channel = ", ch " + juce::String (message.getChannel());

    if (message.isController())
        return "CC " + juce::String (message.getControllerNumber()) + " = "
            + juce::String (message.getControllerValue()) + channel;

    if (message.isNoteOn (true) || message.isNoteOff (true))
        return juce::String (message.isNoteOn() ? "Note On " : "Note Off ")
            + juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, true, 3) + " velocity "
            + juce::String (message.getVelocity()) + channel;

    if (message.isProgramChange())
        return "Program " + juce::String (message.getProgramChangeNumber()) + channel;

    return message.getDescription();
}
