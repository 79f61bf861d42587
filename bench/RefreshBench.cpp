/*
 * Measures what the real web view spends refreshing the page while a transport position arrives
 * every 100 ms, for shows of 16, 200 and 1000 songs. For each size it loads the table, collapses
 * songs still expanded from the previous size, expands ten spread-out songs, then lets a timer
 * feed positions on the message loop while a sampler thread reads the CPU time of the web
 * processes and of the program in fixed 100 ms windows. The page's render-time list is then read
 * back, and the three sets of figures are printed against the 100 ms period.
 */
#include "bench/RefreshBench.h"

#include "bench/BenchFigures.h"
#include "bench/BenchLoop.h"
#include "bench/ConnectedScreen.h"
#include "bench/ProcessUsage.h"

#include <atomic>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int expandedSongs = 10;
constexpr int markersPerSong = 5;
constexpr int refreshMs = 100;

} // namespace

void RefreshBench::run()
{
    const int seconds = BenchFigures::environmentCount ("QUENTARO_BENCH_REFRESH_SECONDS", 12);
    // With the default of 12 seconds this gives 12 * 1000 / 100 = 120 windows per show size.
    const int windows = seconds * 1000 / refreshMs;
    std::cout << "Page refresh cost while the transport moves (a position every 100 ms), real WebKitGTK web view ("
              << expandedSongs << " songs expanded, " << markersPerSong << " markers per song, " << windows
              << " windows of 100 ms per show):" << std::endl;

    ConnectedScreen screen;

    if (! screen.waitForPage())
        return;

    auto& show = screen.main().show;
    screen.main().connectPanel.setVisible (false);
    show.setVisible (true);
    auto& bridge = show.getBridge();

    // Taken once, after the page has loaded: the web view's processes are the descendants of this
    // one, and any started later are not in the figure.
    const auto webProcesses = ProcessUsage::descendants (getpid());
    const std::vector<pid_t> programProcess { getpid() };
    // A one-sample summary of exactly 100 ms, the reference each printed line is set beside.
    BenchFigures::Summary period;
    period.count = 1;
    period.median = period.p99 = period.mean = refreshMs;

    for (const int songs : { 16, 200, 1000 })
    {
        bridge.setTableData (ConnectedScreen::benchShow (songs).toJson (0, 2), "0", "1");
        bridge.setCurrentMarkerLoop ("0", "2", "1");
        bridge.setTransportPosition (100000);

        // If the page does not show exactly one row per song, this size is skipped and the next
        // one is tried.
        if (! screen.pageSays ("document.querySelectorAll('[data-cue-row]').length", songs))
        {
            std::cout << "  (the page did not show " << songs << " rows)" << std::endl;
            continue;
        }

        // A fresh set of expanded songs: the page remembers the ones of the previous show.
        screen.evaluate ("document.querySelectorAll('[data-expand-toggle][aria-expanded=\"true\"]')"
                         ".forEach(function(t){t.dispatchEvent(new MouseEvent('click',{bubbles:true}));});");
        screen.pageSays ("document.querySelectorAll('.marker-detail-row').length", 0);

        juce::StringArray cues;

        // Cues spread evenly over the show, e.g. 200 songs gives 0, 20, ..., 180; with 16 the
        // integer division gives 0, 1, 3, 4, 6, 8, 9, 11, 12, 14.
        for (int i = 0; i < expandedSongs; ++i)
            cues.add (juce::String (i * songs / expandedSongs));

        screen.evaluate ("[" + cues.joinIntoString (",")
            + "].forEach(function(c){var t=document.querySelector('tr[data-cue-row=\"'+c+'\"] "
              "[data-expand-toggle]');if(t)t.dispatchEvent(new MouseEvent('click',{bubbles:true}));});");

        // Expansion is confirmed by counting detail rows, 10 songs * 5 markers = 50; any other
        // count skips this size.
        if (! screen.pageSays ("document.querySelectorAll('.marker-detail-row').length",
                expandedSongs * markersPerSong))
        {
            std::cout << "  (the page did not expand " << expandedSongs << " songs)" << std::endl;
            continue;
        }

        // From here on a playing host: its position every 100 ms, as the transport handler
        // gives it to the page, and the page's refresh while something moves. The program's
        // loop blocks as it does in use.
        BenchLoop::runFor (std::chrono::milliseconds (500));
        // Emptied here so that renders from loading and expanding are not read back with those of
        // the measured windows.
        screen.evaluate ("window.__quentaroRenderProbe = []");
        int position = 100000;
        // Each tick gives the page a position one higher than the last, so every tick is a change
        // the page has to show.
        juce::TimedCallback transport ([&] { bridge.setTransportPosition (++position); });
        transport.startTimer (refreshMs);

        // One sampler thread, left out of the program's figure; the program's window is read
        // right after the web processes' one.
        std::vector<double> web, program;
        std::atomic<bool> done { false };
        std::thread sampler (
            [&]
            {
                const std::vector<pid_t> self { (pid_t) gettid() };
                auto lastWeb = ProcessUsage::cpuNanoseconds (webProcesses);
                auto lastProgram = ProcessUsage::cpuNanoseconds (programProcess, self);
                auto next = std::chrono::steady_clock::now();

                for (int i = 0; i < windows; ++i)
                {
                    // Sleeping to an absolute deadline keeps the windows on a 100 ms grid;
                    // sleeping 100 ms after each reading would let them drift by the reading's own
                    // time.
                    next += std::chrono::milliseconds (refreshMs);
                    std::this_thread::sleep_until (next);
                    const auto nowWeb = ProcessUsage::cpuNanoseconds (webProcesses);
                    const auto nowProgram = ProcessUsage::cpuNanoseconds (programProcess, self);
                    // Nanoseconds of CPU per window, turned into milliseconds.
                    web.push_back ((nowWeb - lastWeb) / 1.0e6);
                    program.push_back ((nowProgram - lastProgram) / 1.0e6);
                    lastWeb = nowWeb;
                    lastProgram = nowProgram;
                }

                done = true;
                BenchLoop::wake();
            });
        // This thread runs the message loop meanwhile, so the transport timer and the page are
        // served as in use; seconds + 30 bounds the wait if the sampler never sets done.
        BenchLoop::runUntil ([&] { return done.load(); }, std::chrono::seconds (seconds + 30));
        sampler.join();
        transport.stopTimer();

        std::vector<double> renders;

        if (auto list = screen.evaluate ("JSON.stringify(window.__quentaroRenderProbe || [])"); list.has_value())
        {
            const auto parsed = juce::JSON::parse (list->toString());

            if (auto* values = parsed.getArray())
                for (auto& v : *values)
                    renders.push_back ((double) v);
        }

        // Counts every table row, header and marker detail rows included; -1 is printed when the
        // page gives no answer.
        const auto rows = screen.evaluate ("document.querySelectorAll('tr').length");
        std::cout << "  " << songs << " songs (" << (rows.has_value() ? (int) *rows : -1) << " table rows, "
                  << renders.size() << " renders in " << seconds << " s):" << std::endl;

        const auto webFigures = BenchFigures::summarise (web);
        BenchFigures::printLine ("  web view processes, CPU per 100 ms window", webFigures, "ms",
            "the 100 ms refresh period", period, "p99 < 4 ms per refresh (set for 1,000 songs)", webFigures.p99 < 4.0);
        BenchFigures::printLine ("  program process, CPU per 100 ms window", BenchFigures::summarise (program), "ms",
            "the 100 ms refresh period", period, "(program side: none)", true);
        const auto renderFigures = BenchFigures::summarise (renders);
        BenchFigures::printLine ("  render() time inside the page", renderFigures, "ms", "the 100 ms refresh period",
            period, "p99 < 4 ms per refresh (set for 1,000 songs)", renderFigures.p99 < 4.0);
        // Mean per window times the number of windows is the total web CPU, shared out over the
        // renders read back: e.g. 2 ms * 120 windows / 60 renders = 4 ms; max with 1 keeps an
        // empty render list from dividing by zero.
        std::cout << "    mean web CPU per refresh: "
                  << webFigures.mean * (double) windows / (double) std::max<size_t> (1, renders.size()) << " ms"
                  << std::endl;
    }
}
