/*
 * Drives the built program and the host simulator through a series of screens with synthetic X
 * input, measures each state from outside, and prints every figure only once all measuring is
 * done. run starts the simulator with a 40-song show and starts the program with a private HOME.
 * It then measures the connect screen, connects by typing an address, and measures the show screen
 * stopped, with the stage view open, playing with it, and playing without it. measureState samples
 * a process tree's CPU, per-thread CPU, wake-ups and PSS over a fixed number of seconds, and the
 * print functions turn each StateCost into report lines with their goals. A bare web view, started
 * from the bench's own executable after the program and simulator are stopped, is measured last as
 * the reference.
 */
#include "bench/OperatorIdleBench.h"

#include "bench/BenchFigures.h"
#include "bench/ConnectedScreen.h"
#include "bench/ProcessUsage.h"
#include "bench/SimulatorLog.h"
#include "bench/WakeUpCount.h"

#include "app/StageViewWindow.h"
#include "discovery/RemoteConnectPanel.h"
#include "protocol/MessageRecord.h"
#include "show/Show.h"
#include "tools/host-sim/HostSimulator.h"

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <algorithm>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Figures of one measured state; a default StateCost, all zeros, stands for a state that could not
// be reached.
struct StateCost
{
    // CPU as a percentage of one core for the root process alone and summed over its descendants;
    // PSS of the whole tree and of the root alone.
    double programPercent = 0.0, webPercent = 0.0, pssMB = 0.0, programPssMB = 0.0;
    int processes = 0;
    // Text ready for printing: the busiest root threads and each descendant's CPU and PSS, each
    // entry ending in a semicolon.
    std::string busiestThreads, webBreakdown;
    WakeUpCount::Figures wakeUps;
};

// Zero for a non-positive period instead of dividing by it; 0.1 CPU seconds over 20 s gives 0.5.
double percentOf (double seconds, double elapsed)
{
    return elapsed > 0.0 ? 100.0 * seconds / elapsed : 0.0;
}

std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

/** CPU and wake-ups of each process of the tree (and of each thread of its root) over a
    period, then PSS. */
StateCost measureState (pid_t root, int seconds)
{
    // The tree is fixed here with the root first, so a process started during the period is not
    // measured.
    const auto tree = ProcessUsage::withDescendants (root);
    std::map<pid_t, double> startEach;

    // A baseline for each process, so each process's use is its own difference across the period.
    for (auto pid : tree)
        startEach[pid] = ProcessUsage::totals ({ pid }).cpuSeconds;

    std::map<pid_t, std::pair<std::string, double>> startThreads;

    // Only threads present now get a baseline; threads started later are left out of the busiest
    // list.
    for (auto& thread : ProcessUsage::perThread (root))
        startThreads[thread.pid] = { thread.name, thread.cpuSeconds };

    const auto t0 = Clock::now();
    WakeUpCount wakeUps (root);

    // Reading /proc costs the measured processes nothing: they sleep on.
    for (int second = 1; second <= seconds; ++second)
    {
        // Absolute deadlines from t0 keep one sample a second even when a sample itself takes
        // time.
        std::this_thread::sleep_until (t0 + std::chrono::seconds (second));
        wakeUps.sample();
    }

    // The real elapsed time divides CPU use, not the requested seconds, so a late last sample does
    // not inflate the percentages.
    const auto elapsed = std::chrono::duration<double> (Clock::now() - t0).count();

    StateCost cost;
    cost.processes = (int) tree.size();
    cost.wakeUps = wakeUps.figures (3);

    for (auto& process : ProcessUsage::perProcess (tree))
    {
        const auto used = process.cpuSeconds - startEach[process.pid];

        // The root's use is the program's own; every other process in the tree adds to the web
        // figure and gets its own breakdown entry.
        if (process.pid == root)
        {
            cost.programPercent = percentOf (used, elapsed);
        }
        else
        {
            cost.webPercent += percentOf (used, elapsed);
            cost.webBreakdown += " " + process.name + " " + fixed (percentOf (used, elapsed), 2) + " % "
                + fixed (ProcessUsage::totals ({ process.pid }, true).pssMB, 1) + " MB;";
        }
    }

    std::vector<std::pair<double, std::string>> threads;

    for (auto& thread : ProcessUsage::perThread (root))
        if (auto known = startThreads.find (thread.pid); known != startThreads.end())
            threads.push_back ({ percentOf (thread.cpuSeconds - known->second.second, elapsed),
                thread.name + " (" + std::to_string (thread.pid) + ")" });

    // Reverse iterators sort descending: highest percentage first, and equal percentages by label,
    // descending.
    std::sort (threads.rbegin(), threads.rend());

    // At most four threads, fewer when the root had fewer threads with a baseline.
    for (size_t i = 0; i < std::min<size_t> (4, threads.size()); ++i)
        cost.busiestThreads += " " + threads[i].second + " " + fixed (threads[i].first, 2) + " %;";

    // PSS is read after the period so that its costly walk does not fall inside the measured
    // window.
    const auto totals = ProcessUsage::totals (tree, true);
    cost.pssMB = totals.pssMB;
    cost.programPssMB = ProcessUsage::totals ({ root }, true).pssMB;
    return cost;
}

/** The wake-ups of a state beside the bare web view's (when measured), and where they come from. */
void printWakeUps (const WakeUpCount::Figures& w, const WakeUpCount::Figures* reference)
{
    std::cout << "      wake-ups/s (voluntary context switches, all threads): program " << fixed (w.programPerSecond, 1)
              << " | web processes " << fixed (w.webPerSecond, 1) << " | all "
              << fixed (w.programPerSecond + w.webPerSecond, 1);

    // Null for the reference state itself and when the run ended before the reference was
    // measured.
    if (reference != nullptr)
        std::cout << " | reference (bare web view): program " << fixed (reference->programPerSecond, 1)
                  << ", web processes " << fixed (reference->webPerSecond, 1);

    // Preemptions are shown apart and not added to the wake-ups, since the thread was running
    // rather than waking.
    std::cout << " | preempted/s, not counted: program " << fixed (w.programPreemptedPerSecond, 1) << ", web processes "
              << fixed (w.webPreemptedPerSecond, 1) << std::endl
              << "      threads of the program waking most:";

    for (auto& thread : w.programWakiest)
        std::cout << " " << thread.name << " " << fixed (thread.perSecond, 1) << "/s;";

    // Threads that come and go between two samples wake unseen: their number says how much.
    if (w.programThreadsStarted + w.programThreadsEnded > 0)
        std::cout << " (threads started " << w.programThreadsStarted << ", ended " << w.programThreadsEnded << ")";

    std::cout << std::endl;
}

void printState (const std::string& state, const StateCost& cost, const std::string& goal, bool met,
    const WakeUpCount::Figures* reference)
{
    // The label is left-aligned in 32 columns so the report's lines line up.
    std::cout << "  " << std::left << std::setw (32) << (state + ":") << std::right << " program "
              << fixed (cost.programPercent, 2) << " % | web processes " << fixed (cost.webPercent, 2) << " % | all "
              << fixed (cost.programPercent + cost.webPercent, 2) << " % of one core | PSS " << fixed (cost.pssMB, 1)
              << " MB (program " << fixed (cost.programPssMB, 1) << " MB, " << cost.processes << " processes)";

    // An empty goal prints no verdict, and met is then ignored.
    if (! goal.empty())
        std::cout << " | goal " << goal << ": " << (met ? "met" : "not met");

    std::cout << std::endl
              << "      busiest threads of the program:" << cost.busiestThreads << std::endl
              << "      web processes (CPU, PSS):" << cost.webBreakdown << std::endl;
    printWakeUps (cost.wakeUps, reference);
}

void printConnectScreen (const StateCost& cost, const WakeUpCount::Figures* reference)
{
    // The goal is on the combined CPU: for example, 0.3 % for the program plus 0.1 % for web is
    // 0.4 %, which is met.
    printState ("connect screen", cost, "< 0.5 %", cost.programPercent + cost.webPercent < 0.5, reference);
    std::cout << "      goal < 10 wake-ups/s for the program: "
              << (cost.wakeUps.programPerSecond < 10.0 ? "met" : "not met") << std::endl;
}

/** A transport update's share of the wake-ups while playing, and the share above the stopped
    show screen: what the updates themselves cost. */
void printPerUpdate (const StateCost& playing, const StateCost& stopped)
{
    // The bench leaves the simulator's rate as it is: the transport every interval while a song plays.
    const auto updatesPerSecond = 1000.0 / HostSimulator::Options().transportIntervalMs;
    const auto& w = playing.wakeUps;
    // For example, at a 100 ms interval there are 10 updates a second, so 25 program wake-ups/s
    // are 2.5 per update; with 8/s on the stopped screen, that is 1.7 above.
    const auto perUpdate = w.programPerSecond / updatesPerSecond;
    const auto aboveStopped = (w.programPerSecond - stopped.wakeUps.programPerSecond) / updatesPerSecond;
    std::cout << "      wake-ups per transport update (the host sends " << fixed (updatesPerSecond, 0)
              << " a second): program " << fixed (perUpdate, 2) << " (" << fixed (aboveStopped, 2)
              << " above the stopped show screen) | web processes " << fixed (w.webPerSecond / updatesPerSecond, 2)
              << " (" << fixed ((w.webPerSecond - stopped.wakeUps.webPerSecond) / updatesPerSecond, 2)
              << " above) | goal <= 2 above the stopped show screen for the program: "
              << (aboveStopped <= 2.0 ? "met" : "not met") << std::endl;
}

} // namespace

// Every wait has a timeout. A missing display, simulator, window or connection returns early with
// a short message, while states after the connection that could not be reached are printed as
// zeros.
void OperatorIdleBench::run (const juce::String& programPath, const juce::String& simulatorPath,
    const juce::String& selfPath)
{
    // Seconds per state, taken from the environment, or 20 when unset.
    const int seconds = BenchFigures::environmentCount ("QUENTARO_BENCH_STATE_SECONDS", 20);
    std::cout << "Idle cost of the running program, measured from outside (" << seconds
              << " s a state; CPU of the program's own process and of its web processes, PSS of them all):"
              << std::endl;

    XScreen screen;

    if (! screen.isOpen())
    {
        std::cout << "  (no display)" << std::endl;
        return;
    }

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto showFile = folder.getFile().getChildFile ("show.json");
    // A 40-song show written as JSON into the temporary folder for the simulator.
    showFile.replaceWithText (ConnectedScreen::benchShow (40).toJson());

    Subprocess simulator ({ simulatorPath, "--no-announce", "--show", showFile.getFullPathName() });

    // Waits up to 10 s for a simulator output line containing "listening" before anything connects
    // to it.
    if (! simulator.waitForLineContaining ("\"listening\"", 10s))
    {
        std::cout << "  (the simulator did not start)" << std::endl;
        return;
    }

    // Records the messages the simulator reports, so later steps can wait for a given message
    // type.
    SimulatorLog log (simulator);

    // A home of its own: no recent hosts from earlier runs move the address field.
    const auto home = folder.getFile().getChildFile ("home");
    home.createDirectory();
    // Set in the bench's own environment before the program is started, so the program inherits
    // it.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    Subprocess program (juce::StringArray { programPath });
    unsigned long window = 0;
    juce::Rectangle<int> bounds;

    // Polls every 50 ms for up to 20 s until the first matching window is 1200 wide, so that
    // clicks use the final layout; only a missing window counts as failure.
    for (auto end = Clock::now() + 20s; Clock::now() < end && bounds.getWidth() != 1200;)
    {
        std::this_thread::sleep_for (50ms);
        auto windows = screen.topLevels (program.getPid(), "QUENTARO Remote");
        window = windows.empty() ? 0 : windows.front();
        bounds = window != 0 ? screen.rootBounds (window) : juce::Rectangle<int>();
    }

    if (window == 0)
    {
        std::cout << "  (the program's window did not appear)" << std::endl;
        return;
    }

    // Start-up's own work (the page loading hidden, fonts) is over before the measuring starts.
    std::this_thread::sleep_for (5s);
    // The window's origin in root coordinates; every click below is an offset from it.
    const auto origin = screen.rootBounds (window).getPosition();
    const auto connectScreen = measureState (program.getPid(), seconds);

    // (1200 − 820) / 2 = 190 and (800 − 520) / 2 = 140, for the 820 x 520 panel passed to
    // computeLayout below.
    const juce::Point<int> panel { 190, 140 }; // the connect panel, centred in 1200 x 800
    const auto editor = RemoteConnectPanel::computeLayout (820, 520, false).editor.getCentre();
    XScreen::click (origin + panel + editor);
    XScreen::typeText ("127.0.0.1");
    XScreen::pressKey ("Return");

    // Connection counts as made only when the simulator logs a ConnectRequest within 10 s;
    // otherwise only the connect screen is reported, without a reference.
    if (! log.waitFor (RCType::ConnectRequest, 10s))
    {
        std::cout << "  (the program did not connect)" << std::endl;
        printConnectScreen (connectScreen, nullptr);
        return;
    }

    // The show table reaches the page and the first cue states arrive.
    std::this_thread::sleep_for (5s);
    const auto stopped = measureState (program.getPid(), seconds);

    const auto showLayout = ShowLayout::computeLayout (1200, 760, 0, 0);
    // Queried again on each call, since the stage window appears and disappears during the run; 0
    // when there is none.
    const auto stageWindow = [&]
    {
        const auto windows = screen.topLevels (program.getPid(), StageViewWindow::title);
        return windows.empty() ? 0ul : windows.front();
    };

    // The stage view beside the show screen: while nothing changes it must add nothing.
    XScreen::click (origin + showLayout.header.getCentre()); // the keys go to the program's window
    // The loop below waits up to 5 s for the stage window to appear after this key.
    XScreen::pressKey ("v");

    for (auto end = Clock::now() + 5s; Clock::now() < end && stageWindow() == 0;)
        std::this_thread::sleep_for (50ms);

    // If the stage view never opened, both stage states stay zero and are reported as not opened.
    const auto stageOpened = stageWindow() != 0;
    std::this_thread::sleep_for (2s);
    const auto stoppedWithStage = stageOpened ? measureState (program.getPid(), seconds) : StateCost {};

    // Back to the program's window for Play, at a point of its header the stage view leaves free.
    const auto header = showLayout.header + origin;
    const auto stageBounds = stageOpened ? screen.rootBounds (stageWindow()) : juce::Rectangle<int>();
    auto free = header.getCentre();

    // Starting 10 px in from the header's left, the point moves 40 px at a time until it lies
    // outside the stage view. An empty rectangle contains nothing, so without a stage view the
    // header's centre is kept.
    for (int x = header.getX() + 10; x < header.getRight() && stageBounds.contains (free); x += 40)
        free = { x, header.getCentreY() };

    XScreen::click (free);

    // Keys go to the focused window, so Play waits up to 3 s for the program's window to take
    // focus.
    for (auto end = Clock::now() + 3s; Clock::now() < end && ! screen.hasInputFocus (window);)
        std::this_thread::sleep_for (20ms);

    XScreen::pressKey ("comma"); // Play
    // Playing counts as started only when the simulator logs a Play message within 5 s.
    const auto started = log.waitFor (RCType::Play, 5s);
    std::this_thread::sleep_for (2s);
    // && binds tighter than ?:, so both conditions must hold before this state is measured.
    const auto playingWithStage = started && stageOpened ? measureState (program.getPid(), seconds) : StateCost {};

    // Focuses the stage view, closes it with Escape and allows up to 5 s for it to go, so the next
    // state is the show screen alone.
    if (stageOpened)
    {
        XScreen::click (screen.rootBounds (stageWindow()).getCentre());

        for (auto end = Clock::now() + 3s; Clock::now() < end && ! screen.hasInputFocus (stageWindow());)
            std::this_thread::sleep_for (20ms);

        XScreen::pressKey ("Escape");

        for (auto end = Clock::now() + 5s; Clock::now() < end && stageWindow() != 0;)
            std::this_thread::sleep_for (50ms);
    }

    // The comma operator makes the 2 s settling happen only when playing started.
    const auto playing =
        started ? (std::this_thread::sleep_for (2s), measureState (program.getPid(), seconds)) : StateCost {};

    // Both are stopped before the reference so that they add no load to it.
    program.terminate (SIGTERM);
    simulator.terminate (SIGTERM);

    // The bench's own executable shows the bare web view; it gets 5 s to start before measuring.
    Subprocess bare ({ selfPath, "--bare-web-view" });
    std::this_thread::sleep_for (5s);
    const auto reference = measureState (bare.getPid(), seconds);
    bare.terminate (SIGTERM);

    printConnectScreen (connectScreen, &reference.wakeUps);
    printState ("show screen, host stopped", stopped, "", false, &reference.wakeUps);
    std::cout << "      goal < 10 wake-ups/s for the program: "
              << (stopped.wakeUps.programPerSecond < 10.0 ? "met" : "not met") << std::endl;
    printState ("show screen, host playing", playing, "< 2 %", playing.programPercent + playing.webPercent < 2.0,
        &reference.wakeUps);
    printPerUpdate (playing, stopped);

    if (! stageOpened)
    {
        std::cout << "  (the stage view did not open)" << std::endl;
    }
    else
    {
        printState ("stage view open, host stopped", stoppedWithStage, "", false, &reference.wakeUps);
        // Met when the stage view adds at most 1 wake-up/s: with 6.0 for the show screen alone, up
        // to 7.0 is met.
        std::cout << "      goal: no more wake-ups than the show screen alone ("
                  << fixed (stopped.wakeUps.programPerSecond, 1) << "/s for the program, + 1 of slack): "
                  << (stoppedWithStage.wakeUps.programPerSecond <= stopped.wakeUps.programPerSecond + 1.0 ? "met"
                                                                                                          : "not met")
                  << std::endl;
        printState ("stage view open, host playing", playingWithStage, "", false, &reference.wakeUps);
        // What the open stage view adds while its time counts (a box painted a second).
        const auto added = playingWithStage.wakeUps.programPerSecond - playing.wakeUps.programPerSecond;
        // The added rate times the interval in seconds gives the share per update: 10 more
        // wake-ups/s at 100 ms is 1.00.
        std::cout << "      the stage view adds " << fixed (added, 1) << " wake-ups/s of the program while playing ("
                  << fixed (added * HostSimulator::Options().transportIntervalMs / 1000.0, 2)
                  << " per transport update; reference: the show screen alone, "
                  << fixed (playing.wakeUps.programPerSecond, 1) << "/s)" << std::endl;
    }

    printState ("bare web view, empty page", reference, "", false, nullptr);
    // The PSS goal applies to the whole tree while playing.
    std::cout << "  PSS of all processes while playing: " << fixed (playing.pssMB, 1)
              << " MB | reference (bare web view) " << fixed (reference.pssMB, 1)
              << " MB | goal < 200 MB: " << (playing.pssMB < 200.0 ? "met" : "not met") << std::endl;
}
