/*
 * Measures from outside the program what sharing the stage view with phones costs: the program's
 * wake-ups and CPU per transport record, and the delay from a record written to the simulator to a
 * WebSocket client reading its frame. A first session with sharing off is the reference and checks
 * what the stage port answers; a second, with sharing on, waits for the link code file and a
 * listening port, then measures with no browser, with one client and with fifty. Each Session
 * starts the simulator, then the program against it, and stops them in the reverse order. All
 * results are printed only after every measurement is over.
 */
#include "bench/StageShareBench.h"

#include "bench/BenchFigures.h"
#include "bench/ConnectedScreen.h"
#include "bench/ProcessUsage.h"
#include "bench/SimulatorLog.h"
#include "bench/StageShareClients.h"
#include "bench/WakeUpCount.h"

#include "app/StageShare.h"
#include "show/StageFacts.h"

#include "support/Subprocess.h"
#include "support/XScreen.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace
{
using namespace StageShareClients;

std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

std::string signedFixed (double value, int decimals)
{
    return (value >= 0.0 ? "+" : "") + fixed (value, decimals);
}

/** What a connection to the port on loopback meets. */
std::string portAnswer (int port)
{
    // Only a refused connection counts as nothing listening; any other failure is reported with
    // its error text.
    const auto fd = connectLoopback (port);

    if (fd < 0)
        return errno == ECONNREFUSED ? "connection refused, nothing listens"
                                     : std::string ("connect failed: ") + std::strerror (errno);

    close (fd);
    return "connection accepted, something listens";
}

/** The program's wake-ups and CPU over a state, and the transport records written meanwhile. */
struct StateCost
{
    WakeUpCount::Figures wakeUps;
    double seconds = 0.0, cpuPercent = 0.0;
    // Records are numbered by the feed's written count: 100 written at the start and 150 at the
    // end give firstRecord 101, lastRecord 150 and 50 records.
    int firstRecord = 0, lastRecord = 0; // written during the state

    int records() const { return lastRecord - firstRecord + 1; }

    // Wake-ups per second times the seconds measured is the total, shared over the records: 12/s
    // over 20 s with 40 records gives 6 per record; when records() is not positive the result is
    // 0.
    double perRecord() const { return records() > 0 ? wakeUps.programPerSecond * seconds / records() : 0.0; }
};

StateCost measureState (pid_t program, TransportFeed& feed, int seconds)
{
    StateCost cost;
    const auto cpuAtStart = ProcessUsage::cpuNanoseconds ({ program });
    cost.firstRecord = feed.written() + 1;
    const auto t0 = Clock::now();
    WakeUpCount wakeUps (program);

    // Reading /proc costs the measured process nothing: it sleeps on.
    for (int second = 1; second <= seconds; ++second)
    {
        // Sleeping to t0 plus whole seconds keeps the samples one second apart, whatever each
        // sample costs.
        std::this_thread::sleep_until (t0 + std::chrono::seconds (second));
        wakeUps.sample();
    }

    cost.lastRecord = feed.written();
    cost.seconds = std::chrono::duration<double> (Clock::now() - t0).count();
    cost.wakeUps = wakeUps.figures (4);
    // CPU nanoseconds over wall seconds: 0.2e9 ns used in 20 s gives 1 % of one core.
    cost.cpuPercent = 100.0 * (ProcessUsage::cpuNanoseconds ({ program }) - cpuAtStart) / 1.0e9 / cost.seconds;
    return cost;
}

/** The simulator (--minimal: it says nothing the bench does not write, once paired), the
    program started against it by --connect with a home of its own, and the transport records
    flowing. */
struct Session
{
    Session (const juce::String& programPath, const juce::String& simulatorPath, const juce::File& showFile,
        const juce::File& home, bool sharing, XScreen& screen)
    {
        simulator = std::make_unique<Subprocess> (
            juce::StringArray { simulatorPath, "--no-announce", "--minimal", "--show", showFile.getFullPathName() });

        if (! simulator->waitForLineContaining ("\"listening\"", 10s))
        {
            problem = "the simulator did not start";
            return;
        }

        // Started only after the listening line was read above, so the log's thread and that wait
        // never read the simulator's output at the same time.
        log = std::make_unique<SimulatorLog> (*simulator);

        // A home of its own: a fresh link code, no recent hosts, sharing only when asked for.
        home.createDirectory();
        // The bench's own HOME is changed before the program is started, so each session's program
        // gets a home of its own.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::StringArray command { programPath, "--connect", "127.0.0.1" };

        if (sharing)
            command.add ("--share-stage-view");

        program = std::make_unique<Subprocess> (command);

        // Polls every 50 ms for up to 20 s for a top-level window of the program's process; the
        // check below decides whether it came.
        for (auto end = Clock::now() + 20s; Clock::now() < end && screen.topLevels (pid(), "QUENTARO Remote").empty();)
            std::this_thread::sleep_for (50ms);

        if (screen.topLevels (pid(), "QUENTARO Remote").empty())
        {
            problem = "the program's window did not appear";
            return;
        }

        // The program counts as connected once the simulator has logged its connect request.
        if (! log->waitFor (RCType::ConnectRequest, 10s))
        {
            problem = "the program did not connect";
            return;
        }

        // A song of the show is the current one, so that the view names it.
        simulator->writeLine (R"({"RCType": 101, "props": {"currentcue": 2, "nextcue": 3}})");
        // The feed starts last, so transport records flow only once the program is connected and a
        // current song is set.
        feed = std::make_unique<TransportFeed> (*simulator);
    }

    // Teardown in reverse: the feed stops writing to the simulator first, the program goes before
    // the log and the simulator; program and simulator are checked since an early return leaves
    // them null.
    ~Session()
    {
        feed = nullptr;

        if (program != nullptr)
            program->terminate (SIGTERM);

        log = nullptr;

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);
    }

    // Only valid once the program was started, so callers check problem first.
    pid_t pid() const { return program->getPid(); }

    std::unique_ptr<Subprocess> simulator;
    std::unique_ptr<SimulatorLog> log;
    std::unique_ptr<Subprocess> program;
    std::unique_ptr<TransportFeed> feed;
    juce::String problem;
};

void printState (const std::string& state, const StateCost& cost, const StateCost* reference)
{
    std::cout << "  " << std::left << std::setw (34) << (state + ":") << std::right << " program "
              << fixed (cost.wakeUps.programPerSecond, 1) << " wake-ups/s | " << fixed (cost.perRecord(), 2)
              << " per transport record (" << cost.records() << " records in " << fixed (cost.seconds, 1) << " s)";

    if (reference != nullptr)
        std::cout << " | " << signedFixed (cost.perRecord() - reference->perRecord(), 2) << " per record, "
                  << signedFixed (cost.wakeUps.programPerSecond - reference->wakeUps.programPerSecond, 1)
                  << "/s above sharing off";

    std::cout << " | CPU " << fixed (cost.cpuPercent, 2) << " % of one core | preempted/s, not counted "
              << fixed (cost.wakeUps.programPreemptedPerSecond, 1) << std::endl
              << "      threads of the program waking most:";

    for (auto& thread : cost.wakeUps.programWakiest)
        std::cout << " " << thread.name << " " << fixed (thread.perSecond, 1) << "/s;";

    // Threads that come and go between two samples wake unseen: their number says how much.
    if (cost.wakeUps.programThreadsStarted + cost.wakeUps.programThreadsEnded > 0)
        std::cout << " (threads started " << cost.wakeUps.programThreadsStarted << ", ended "
                  << cost.wakeUps.programThreadsEnded << ")";

    std::cout << std::endl;
}

/** The latencies of the records written during a state, for every client and for the last
    client to get each record; and how many record-and-client pairs got no frame of their own
    (their state overtaken by the next before it left). */
struct Latency
{
    BenchFigures::Summary everyClient, lastClient;
    int missed = 0, pairs = 0;

    // Per client, only frames of records written during the state count; each record keeps its
    // slowest client's time; pairs are records times clients, so 40 records and 50 clients give
    // 2000 pairs, and a client with 38 frames in range adds 2 missed.
    static Latency of (const std::vector<std::vector<Phones::Heard>>& heard, const StateCost& during)
    {
        Latency latency;
        std::vector<double> all;
        std::map<int, double> worst;

        for (auto& client : heard)
        {
            int got = 0;

            for (auto& h : client)
            {
                // Skips frames of records from the settling sleeps before and after the measured
                // state.
                if (h.record < during.firstRecord || h.record > during.lastRecord)
                    continue;

                ++got;
                all.push_back (h.ms);
                worst[h.record] = std::max (worst[h.record], h.ms);
            }

            latency.pairs += during.records();
            latency.missed += during.records() - got;
        }

        std::vector<double> lasts;

        for (auto& [record, ms] : worst)
            lasts.push_back (ms);

        latency.everyClient = BenchFigures::summarise (all);
        latency.lastClient = BenchFigures::summarise (lasts);
        return latency;
    }
};

void printSpread (const std::string& name, const BenchFigures::Summary& s, const std::string& after)
{
    std::cout << "    " << std::left << std::setw (44) << (name + ":") << std::right << " median "
              << fixed (s.median, 2) << " | 95th percentile " << fixed (s.p95, 2) << " | max " << fixed (s.max, 2)
              << " ms (" << s.count << " frames" << after << ")" << std::endl;
}

std::string missedText (const Latency& l)
{
    return "; record-and-client pairs without a frame of their own: " + std::to_string (l.missed) + " of "
        + std::to_string (l.pairs);
}

} // namespace

void StageShareBench::run (const juce::String& programPath, const juce::String& simulatorPath)
{
    const int seconds = BenchFigures::environmentCount ("QUENTARO_BENCH_STATE_SECONDS", 20);
    const int manyPhones = 50;
    const auto port = StageShare::portFrom (juce::SystemStats::getEnvironmentVariable ("QUENTARO_STAGE_PORT", {}));
    std::cout << "The stage view shared with phones, measured from outside (" << seconds
              << " s a state; the host sends a transport record every " << TransportFeed::intervalMs
              << " ms, each changing the time left, so each is one published state; wake-ups are the program's "
                 "voluntary context switches, all its threads):"
              << std::endl;

    XScreen screen;

    if (! screen.isOpen())
    {
        std::cout << "  (no display)" << std::endl;
        return;
    }

    // The temporary file's path is used as a folder, holding the 40-song show and one home per
    // session.
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto showFile = folder.getFile().getChildFile ("show.json");
    showFile.replaceWithText (ConnectedScreen::benchShow (40).toJson());

    // Sharing off: the reference, and nothing may listen on the port.
    StateCost off;
    std::string portWhenOff;

    {
        Session session (programPath, simulatorPath, showFile, folder.getFile().getChildFile ("home-off"), false,
            screen);

        if (session.problem.isNotEmpty())
        {
            std::cout << "  (sharing off: " << session.problem << ")" << std::endl;
            return;
        }

        // Start-up's own work (the page loading, the show table reaching it) is over first.
        std::this_thread::sleep_for (5s);
        // Probed before measuring, so the probe itself is outside the measured seconds.
        portWhenOff = portAnswer (port);
        off = measureState (session.pid(), *session.feed, seconds);
    }

    const auto home = folder.getFile().getChildFile ("home-on");
    Session session (programPath, simulatorPath, showFile, home, true, screen);

    if (session.problem.isNotEmpty())
    {
        std::cout << "  (sharing on: " << session.problem << ")" << std::endl;
        return;
    }

    // Looked up under the session's own home, so a link code from another run cannot be read.
    const auto linkFile = home.getChildFile (".config/Application Support/QUENTARO/StageViewLink.txt");
    std::string portWhenOn;

    // Retries every 100 ms for up to 10 s until the link file exists and the port accepts;
    // portWhenOn keeps the last answer for printing, and rfind at position 0 tests that it begins
    // with the accepted text.
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for (100ms))
        if (linkFile.existsAsFile() && (portWhenOn = portAnswer (port)).rfind ("connection accepted", 0) == 0)
            break;

    const auto code = linkFile.loadFileAsString().trim();

    // Any content not exactly 12 characters long is taken as no link code, and the run stops
    // there.
    if (code.length() != 12)
    {
        std::cout << "  (sharing on: no link code in " << linkFile.getFullPathName() << "; port " << port << ": "
                  << portWhenOn << ")" << std::endl;
        return;
    }

    std::this_thread::sleep_for (5s);
    const auto noBrowser = measureState (session.pid(), *session.feed, seconds);

    StateCost one, many;
    std::vector<std::vector<Phones::Heard>> heardByOne, heardByMany;
    int openedMany = 0, closedOne = 0, closedMany = 0;

    {
        Phones phones (port, code, 1, *session.feed);

        // Measured only when the one client opened and heard a state within 5 s; otherwise one
        // keeps its default figures.
        if (phones.opened() == 1 && phones.allHeard (5s))
        {
            std::this_thread::sleep_for (2s);
            one = measureState (session.pid(), *session.feed, seconds);
            std::this_thread::sleep_for (500ms); // the last record's frame arrives
        }

        // What the clients heard and how many the server closed are read after stopping them, so
        // the lists no longer change.
        phones.stop();
        heardByOne = phones.heard();
        closedOne = phones.closedByServer();
    }

    {
        Phones phones (port, code, manyPhones, *session.feed);
        openedMany = phones.opened();

        // All fifty must open and hear a state within 10 s before the measurement runs.
        if (openedMany == manyPhones && phones.allHeard (10s))
        {
            std::this_thread::sleep_for (2s);
            many = measureState (session.pid(), *session.feed, seconds);
            std::this_thread::sleep_for (500ms);
        }

        phones.stop();
        heardByMany = phones.heard();
        closedMany = phones.closedByServer();
    }

    std::cout << "  port " << port << " on 127.0.0.1 with sharing off: " << portWhenOff
              << " | with sharing on: " << portWhenOn << std::endl;
    printState ("sharing off (the reference)", off, nullptr);
    printState ("sharing on, no browser", noBrowser, &off);

    if (one.records() <= 0)
        std::cout << "  (sharing on, 1 WebSocket client: the client did not open or got no state)" << std::endl;
    else
        printState ("sharing on, 1 WebSocket client", one, &off);

    if (many.records() <= 0)
    {
        std::cout << "  (sharing on, " << manyPhones << " WebSocket clients: " << openedMany
                  << " opened, not all got a state)" << std::endl;
    }
    else
    {
        printState ("sharing on, " + std::to_string (manyPhones) + " WebSocket clients", many, &off);
        // Extra wake-ups per record over the reference: 3.4 with fifty clients against 2.6 with
        // sharing off gives +0.80, which meets the goal of at most 1.
        const auto extra = many.perRecord() - off.perRecord();
        std::cout << "      goal <= 1 extra wake-up of the program per transport record with " << manyPhones
                  << " clients: " << signedFixed (extra, 2) << ", " << (extra <= 1.0 ? "met" : "not met") << std::endl;
    }

    if (closedOne + closedMany > 0)
        std::cout << "  clients the server closed while measured: " << closedOne << " of 1, " << closedMany << " of "
                  << manyPhones << std::endl;

    std::cout << "  record to browser (from the bench writing the record's line to the simulator until a client has "
                 "read the frame with its time left):"
              << std::endl;

    if (one.records() > 0)
    {
        // Latencies come only from records written during the one-client state, so records of the
        // settling sleeps are not counted.
        const auto single = Latency::of (heardByOne, one);
        printSpread ("1 client (the reference)", single.everyClient, missedText (single));
    }

    if (many.records() > 0)
    {
        const auto fifty = Latency::of (heardByMany, many);
        printSpread (std::to_string (manyPhones) + " clients, every client and record", fifty.everyClient,
            missedText (fifty));
        printSpread (std::to_string (manyPhones) + " clients, the last client of each record", fifty.lastClient, "");
    }
}
