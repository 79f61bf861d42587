// The foot controllers' devices under what a stage gives them: a clock and active sensing
// flooding the pedal's input, a raw device that ends or is no device, mappings that cannot be
// saved. Judged by what the Controls overlay shows and by what the program's threads cost.

#include "lookandfeel/Palette.h"

#include "support/PedalFixture.h"
#include "support/ThreadUsage.h"

#include <atomic>

namespace
{
constexpr const char* midiThread = "MIDI input";

bool notMidiThread (const std::string& name)
{
    return name != midiThread;
}

bool isMidiThread (const std::string& name)
{
    return name == midiThread;
}

/** A MIDI clock at 300 BPM (24 a quarter note: 120 a second), active sensing every 300 ms and a
    System Exclusive dump of 2 kB every second, written on a thread of its own until it goes. */
class ClockFlood
{
public:
    explicit ClockFlood (Pedal& pedalToUse) : pedal (pedalToUse)
    {
        thread = std::thread (
            [this]
            {
                std::vector<juce::uint8> dump (2048, 0x42);
                dump.front() = 0xf0;
                dump.back() = 0xf7;

                for (int tick = 0; ! stop; ++tick)
                {
                    pedal.send ({ 0xf8 });

                    if (tick % 36 == 0)
                        pedal.send ({ 0xfe });

                    if (tick % 120 == 60)
                        pedal.send (dump);

                    std::this_thread::sleep_for (std::chrono::microseconds (1000000 / 120));
                }
            });
    }

    ~ClockFlood()
    {
        stop = true;
        thread.join();
    }

private:
    Pedal& pedal;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** A suite of its own: each test program has its own copy of the pedals' fixture. */
class PedalDevices : public PedalJourneys
{};

/** Wake-ups a second of the program's threads that pass the test, over a period. */
double wakeUpsPerSecond (pid_t pid, std::chrono::milliseconds period, bool (*counted) (const std::string&))
{
    const auto before = ThreadUsage::of (pid, counted);
    std::this_thread::sleep_for (period);
    return (double) (ThreadUsage::of (pid, counted) - before).wakeUps * 1000.0 / (double) period.count();
}
} // namespace

TEST_F (PedalDevices, AClockFloodWakesNothingButTheInputAndTheOverlayKeepsThePedalsMessage)
{
    Pedal pedal (fifo());
    ASSERT_TRUE (eventually ([&] { return pedal.plugIn(); }, 5s)) << "the program reads the FIFO";
    openControls();

    // The overlay's last message for two pedals, without the flood.
    // The line's text (its right end, by the card's edge, may change by a shade with what lies
    // behind the scrim).
    const auto lastMessage = controlsLayout.lastMessage.withWidth (400);
    const auto showing = [&] (std::initializer_list<juce::uint8> bytes)
    {
        const auto before = shot (lastMessage);
        EXPECT_TRUE (pedal.send (bytes));
        EXPECT_TRUE (eventually ([&] { return ! sameImage (shot (lastMessage), before); }, 3s));
        return settledShot (lastMessage);
    };

    const auto cc22 = showing ({ 0xb0, 22, 127 });
    showing ({ 0xb0, 23, 5 });

    // The program's wake-ups, its MIDI input thread aside (it wakes for each byte written, as a
    // device's reader must), with the overlay watching: idle, then under the flood.
    const auto pid = program->getPid();
    const auto idle = wakeUpsPerSecond (pid, 5s, &notMidiThread);
    const auto inputIdle = wakeUpsPerSecond (pid, 2s, &isMidiThread);

    ClockFlood flood (pedal);
    const auto flooded = wakeUpsPerSecond (pid, 5s, &notMidiThread);
    const auto inputFlooded = wakeUpsPerSecond (pid, 2s, &isMidiThread);
    std::cout << "wake-ups a second, the program without its MIDI input thread: idle " << idle << ", 300 BPM clock "
              << flooded << "; the MIDI input thread: idle " << inputIdle << ", flooded " << inputFlooded << std::endl;
    EXPECT_LT (flooded - idle, 2.0) << "a clock nobody maps wakes nothing";
    EXPECT_GT (inputFlooded, 50.0) << "the flood reached the program";

    // A pedal inside the flood: the overlay shows its message, and keeps showing it (never
    // "Timing clock").
    ASSERT_TRUE (pedal.send ({ 0xb0, 22, 127 }));
    EXPECT_TRUE (eventually ([&] { return sameImage (shot (lastMessage), cc22); }, 3s)) << "CC 22 shown";

    for (int i = 0; i < 5; ++i)
    {
        std::this_thread::sleep_for (250ms);
        EXPECT_TRUE (sameImage (shot (lastMessage), cc22)) << "still CC 22 after " << (i + 1) * 250 << " ms";
    }

    saveScreenshot ("controls-overlay-clock-flood");
}

TEST_F (PedalDevices, MappingsThatCannotBeSavedSaySoAndAreSavedOnceTheyCan)
{
    Pedal pedal (fifo());
    ASSERT_TRUE (eventually ([&] { return pedal.plugIn(); }, 5s));

    // A folder where the mappings file goes: no save can replace it.
    const auto file = dataFolder().getChildFile ("PedalMappings.txt");
    ASSERT_TRUE (file.getChildFile ("blocking").create().wasOk());
    openControls();

    const auto saveLine = controlsLayout.saveProblem;
    EXPECT_EQ (textPixels (saveLine, Palette::errorRed), 0) << "nothing said before a save";

    const auto learn = [&] (std::initializer_list<juce::uint8> bytes)
    {
        const auto row = controlsLayout.mapping[6];
        const auto before = shot (row);
        EXPECT_TRUE (clickAt (controlsLayout.learn[6].getCentre()));
        EXPECT_TRUE (eventually ([&] { return ! sameImage (shot (row), before); }, 3s)) << "waiting for a pedal";
        EXPECT_TRUE (pedal.send (bytes));
    };

    learn ({ 0xb0, 22, 127, 0xb0, 22, 0 });
    EXPECT_TRUE (eventually ([&] { return textPixels (saveLine, Palette::errorRed) > 20; }, 3s))
        << "\"Pedals not saved: ...\" in red";
    saveScreenshot ("controls-overlay-not-saved");

    // The way cleared: the next learn saves, and the line goes.
    ASSERT_TRUE (file.deleteRecursively());
    learn ({ 0xb0, 24, 127, 0xb0, 24, 0 });
    EXPECT_TRUE (eventually ([&] { return textPixels (saveLine, Palette::errorRed) == 0; }, 3s));
    EXPECT_EQ (file.loadFileAsString(), "playNext cc 1 24\n");
}

namespace
{
struct RawDeviceCase
{
    const char* what;
    const char* contents; // a regular file's; null for /dev/null
    bool refused;
};

class RawDevices : public PedalJourneys,
                   public testing::WithParamInterface<RawDeviceCase>
{
protected:
    juce::String midiDevice() override
    {
        if (GetParam().contents == nullptr)
            return "/dev/null";

        const auto file = folder.getFile().getChildFile ("presses.mid");
        file.replaceWithText (GetParam().contents);
        return file.getFullPathName();
    }
};
} // namespace

TEST_P (RawDevices, ADeviceThatEndsOrIsNoDeviceCostsNothing)
{
    const auto pid = program->getPid();
    const auto before = ThreadUsage::of (pid, &isMidiThread);
    const auto programBefore = ThreadUsage::of (pid, [] (const std::string&) { return true; });
    std::this_thread::sleep_for (10s);
    const auto input = ThreadUsage::of (pid, &isMidiThread) - before;
    const auto whole = ThreadUsage::of (pid, [] (const std::string&) { return true; }) - programBefore;

    std::cout << GetParam().what << ": over 10 s the MIDI input threads woke " << input.wakeUps << " times and ran "
              << input.cpuTicks << " ticks; the program ran " << whole.cpuTicks << " ticks of "
              << ThreadUsage::ticksPerSecond() << " a second" << std::endl;
    EXPECT_LE (input.wakeUps, 15) << "opened again once a second at most";
    EXPECT_LE (input.cpuTicks, ThreadUsage::ticksPerSecond() / 10);
    EXPECT_LT (whole.cpuTicks, ThreadUsage::ticksPerSecond() * 2) << "no core taken";

    // A refused device says so in the overlay, in amber.
    openControls();
    const auto line = controlsLayout.deviceProblem;

    if (GetParam().refused)
        EXPECT_TRUE (eventually ([&] { return textPixels (line, Palette::amber) > 20; }, 3s)) << "the refusal shown";
    else
        EXPECT_EQ (textPixels (line, Palette::amber), 0);

    saveScreenshot (juce::String ("controls-overlay-") + (GetParam().refused ? "refused-device" : "ended-device"));
}

INSTANTIATE_TEST_SUITE_P (EndedAndRegular, RawDevices,
    testing::Values (RawDeviceCase { "/dev/null, which ends at once", nullptr, false },
        RawDeviceCase { "a regular file of presses", "\xb0\x16\x7f\xb0\x16\x00", true }));
