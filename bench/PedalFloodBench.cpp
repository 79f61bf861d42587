/*
 * Feeds MIDI bytes that nobody maps into the program through a FIFO it opens as its MIDI device,
 * then reports how much more the program's threads wake. run starts the program with a private
 * HOME and the FIFO's path in QUENTARO_MIDI_DEVICE, then waits for its window and for it to open
 * the FIFO. It measures an idle reference, then the flood with the Controls overlay closed, then
 * the flood with it open. Flood writes bytes on its own thread for as long as it exists, and
 * measure samples wake-ups once a second and sums the MIDI input threads apart.
 */
#include "bench/PedalFloodBench.h"

#include "bench/BenchFigures.h"
#include "bench/WakeUpCount.h"

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <atomic>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wake-ups a second of all the program's threads, and of the MIDI input threads among them.
struct Rates
{
    double program = 0.0, midiInput = 0.0;
};

/** The program's wake-ups a second over a period, and its MIDI input thread's among them. */
Rates measure (pid_t pid, int seconds)
{
    const auto t0 = Clock::now();
    WakeUpCount wakeUps (pid);

    for (int second = 1; second <= seconds; ++second)
    {
        std::this_thread::sleep_until (t0 + std::chrono::seconds (second));
        wakeUps.sample();
    }

    const auto figures = wakeUps.figures (1000);
    Rates rates { figures.programPerSecond, 0.0 };

    // Sums every listed thread whose name starts with "MIDI input"; this rate is part of program,
    // not added to it.
    for (const auto& thread : figures.programWakiest)
        if (thread.name.rfind ("MIDI input", 0) == 0)
            rates.midiInput += thread.perSecond;

    return rates;
}

/** 120 clock bytes a second, active sensing every 300 ms, a 2 kB System Exclusive a second. */
class Flood
{
public:
    // The writer starts at construction and uses a descriptor it does not own: the caller closes
    // it only after the Flood is destroyed.
    explicit Flood (int fdToUse) : fd (fdToUse)
    {
        thread = std::thread (
            [this]
            {
                // A 2048-byte System Exclusive message: its start and end bytes frame filler
                // bytes.
                std::vector<unsigned char> dump (2048, 0x42);
                dump.front() = 0xf0;
                dump.back() = 0xf7;
                const unsigned char clock = 0xf8, sensing = 0xfe;
                auto next = Clock::now();

                // 120 ticks a second is a 300 BPM clock at MIDI's 24 clocks per quarter note;
                // sensing every 36 ticks is every 300 ms, and the dump goes at tick 60 of each
                // 120, once a second.
                for (int tick = 0; ! stop; ++tick)
                {
                    // The descriptor is non-blocking, so bytes a full FIFO cannot take are lost
                    // rather than stalling the timing; results are ignored.
                    [[maybe_unused]] auto n = ::write (fd, &clock, 1);

                    if (tick % 36 == 0)
                        n = ::write (fd, &sensing, 1);

                    if (tick % 120 == 60)
                        n = ::write (fd, dump.data(), dump.size());

                    // Absolute deadlines keep drift from building up; 1000000 / 120 truncates to
                    // 8333 µs.
                    next += std::chrono::microseconds (1000000 / 120);
                    std::this_thread::sleep_until (next);
                }
            });
    }

    // Stops and joins the writer, so no write outlives the object.
    ~Flood()
    {
        stop = true;
        thread.join();
    }

private:
    int fd;
    std::atomic<bool> stop { false };
    std::thread thread;
};

std::string fixed (double value)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (1) << value;
    return text.str();
}

// The goal is non-MIDI threads under 2 wake-ups/s above their idle rate; for example, idle 5.0 and
// flooded 6.5 is met.
void print (const char* state, const Rates& rates, const Rates& idle)
{
    std::cout << "  " << std::left << std::setw (40) << (std::string (state) + ":") << std::right << " program "
              << fixed (rates.program) << " (MIDI input thread " << fixed (rates.midiInput) << ", the others "
              << fixed (rates.program - rates.midiInput) << ") | reference (idle): the others "
              << fixed (idle.program - idle.midiInput) << " | goal: the others under 2 above the reference: "
              << (rates.program - rates.midiInput - (idle.program - idle.midiInput) < 2.0 ? "met" : "not met")
              << std::endl;
}
} // namespace

void PedalFloodBench::run (const juce::String& programPath)
{
    const int seconds = BenchFigures::environmentCount ("QUENTARO_BENCH_STATE_SECONDS", 20);
    std::cout << "A MIDI clock at 300 BPM on the pedal's input (wake-ups a second, voluntary context switches of "
                 "the program's threads, "
              << seconds << " s a state):" << std::endl;

    XScreen screen;

    if (! screen.isOpen())
    {
        std::cout << "  (no display)" << std::endl;
        return;
    }

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto home = folder.getFile().getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // The program reads this named pipe as its raw MIDI device.
    const auto fifo = folder.getFile().getChildFile ("pedal").getFullPathName();
    ::mkfifo (fifo.toRawUTF8(), 0600);

    // env puts the device path into the program's environment only.
    Subprocess program (juce::StringArray { "/usr/bin/env", "QUENTARO_MIDI_DEVICE=" + fifo, programPath });
    unsigned long window = 0;

    for (auto end = Clock::now() + 20s; Clock::now() < end && window == 0;)
    {
        std::this_thread::sleep_for (50ms);
        auto windows = screen.topLevels (program.getPid(), "QUENTARO Remote");
        window = windows.empty() ? 0 : windows.front();
    }

    auto fd = -1;

    // Opening a FIFO write-only and non-blocking fails until a reader has it open, so this retries
    // for up to 10 s until the program opens its device.
    for (auto end = Clock::now() + 10s; Clock::now() < end && fd < 0;)
    {
        fd = ::open (fifo.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        std::this_thread::sleep_for (50ms);
    }

    if (window == 0 || fd < 0)
    {
        std::cout << "  (the program did not start, or did not open its MIDI device)" << std::endl;
        return;
    }

    std::this_thread::sleep_for (5s);
    const auto idle = measure (program.getPid(), seconds);
    Rates closed, open;

    {
        // The flood lasts only for this block; its destructor joins the writer before the
        // descriptor is closed below.
        Flood flood (fd);
        closed = measure (program.getPid(), seconds);

        // The Controls button at the bottom right of the 1200 x 800 window.
        const auto origin = screen.rootBounds (window).getPosition();
        XScreen::click (origin + juce::Point<int> (1140, 780));
        std::this_thread::sleep_for (2s);
        open = measure (program.getPid(), seconds);
    }

    ::close (fd);
    program.terminate (SIGTERM);

    print ("connect screen, idle", idle, idle);
    print ("300 BPM clock, Controls overlay closed", closed, idle);
    print ("300 BPM clock, Controls overlay up", open, idle);
}
