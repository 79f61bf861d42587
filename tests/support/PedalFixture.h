#pragma once

// A MIDI foot controller for the journeys: its bytes go through a FIFO the program reads as a
// raw MIDI device (QUENTARO_MIDI_DEVICE).

#include "app/ControlsOverlay.h"

#include "support/JourneyFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const auto controlsLayout = ControlsOverlay::computeLayout (1200, 800);
const juce::Rectangle<int> controlsButton { 1090, 766, 100, 28 }; // the bottom strip's right end

/** The pedal's end of the FIFO: bytes written as a pedal sends them; closed and opened again
    as it is unplugged and plugged back. */
class Pedal
{
public:
    explicit Pedal (const juce::File& fifo) : path (fifo.getFullPathName()) {}
    ~Pedal() { unplug(); }

    bool plugIn()
    {
        // The program holds the FIFO open for reading: opening it to write never waits.
        fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0;
    }

    void unplug()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

    bool send (std::initializer_list<juce::uint8> bytes) { return send (std::vector<juce::uint8> (bytes)); }

    /** Whole or not at all (a FIFO takes up to 4096 bytes in one write, whatever other threads
        write to it at the same time). */
    bool send (const std::vector<juce::uint8>& data)
    {
        return fd >= 0 && ::write (fd, data.data(), data.size()) == (ssize_t) data.size();
    }

private:
    juce::String path;
    int fd = -1;
};

class PedalJourneys : public Journeys
{
protected:
    void SetUp() override
    {
        folder.getFile().createDirectory();
        ASSERT_EQ (::mkfifo (fifo().getFullPathName().toRawUTF8(), 0600), 0);
        Journeys::SetUp();
    }

    juce::StringArray programCommand() override
    {
        return { "/usr/bin/env", "QUENTARO_MIDI_DEVICE=" + midiDevice(), QUENTARO_PROGRAM_PATH };
    }

    /** What the program reads as its raw MIDI device: the pedal's FIFO. */
    virtual juce::String midiDevice() { return fifo().getFullPathName(); }

    /** Opens the Controls overlay with a real click and waits until it is up: its scrim darkens
        the screen around the card. */
    void openControls()
    {
        const juce::Rectangle<int> besideTheCard { 20, 20, 40, 40 };
        const auto bare = shot (besideTheCard);
        ASSERT_TRUE (clickAt (controlsButton.getCentre()));
        ASSERT_TRUE (eventually (
            [&] { return nothingOver (controlsLayout.card) && ! sameImage (shot (besideTheCard), bare); }, 3s));
    }

    /** Pixels of a line's text in its colour (antialiased edges aside). */
    int textPixels (juce::Rectangle<int> line, juce::Colour colour)
    {
        return countPixels (shot (line), [&] (juce::Colour c) { return near (c, colour, 40); });
    }

    juce::File dataFolder() const { return home.getFile().getChildFile (".config/Application Support/QUENTARO"); }

    juce::File fifo() const { return folder.getFile().getChildFile ("pedal"); }

    /** Quits the program as its window's close button does and starts it again. */
    void restartProgram()
    {
        ASSERT_EQ (closeWindow(), 0);
        startProgram();
    }

    std::vector<RCType> sentAfter (Pedal& pedal, std::initializer_list<juce::uint8> bytes)
    {
        EXPECT_TRUE (pedal.send (bytes));
        return commandsWithin (800ms);
    }

    juce::TemporaryFile folder;
};
} // namespace
