#include "bench/StageShareBench.h"

#include "bench/BenchFigures.h"
#include "bench/ConnectedScreen.h"
#include "bench/ProcessUsage.h"
#include "bench/SimulatorLog.h"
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
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** A TCP connection to 127.0.0.1:port, or -1 with errno saying why. */
int connectLoopback (int port)
{
    const auto fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        const auto error = errno;
        close (fd);
        errno = error;
        return -1;
    }

    return fd;
}

/** What a connection to the port on loopback meets. */
std::string portAnswer (int port)
{
    const auto fd = connectLoopback (port);

    if (fd < 0)
        return errno == ECONNREFUSED ? "connection refused, nothing listens"
                                     : std::string ("connect failed: ") + std::strerror (errno);

    close (fd);
    return "connection accepted, something listens";
}

bool sendAll (int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        const auto sent = send (fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);

        if (sent <= 0)
            return false;

        done += (size_t) sent;
    }

    return true;
}

/**
    Writes a transport record to the simulator's input every 100 ms (the rate of a playing host)
    on a thread of its own, each one second further into a long song than the last, so that each
    changes the time left the stage view shows. Notes, by the time left each gives, which record
    it was and when its line was written; the clients' reading thread asks.
*/
class TransportFeed
{
public:
    static constexpr int intervalMs = 100;
    static constexpr int songSeconds = 7200; // the time left stays far from turning amber
    static constexpr int positions = songSeconds - 600;

    explicit TransportFeed (Subprocess& s) : simulator (s), writer ([this] { write(); }) {}

    ~TransportFeed()
    {
        stopped = true;
        writer.join();
    }

    /** Records written so far; they are numbered from 1. */
    int written() const { return count.load(); }

    struct Written
    {
        int record = 0;
        Clock::time_point at;
    };

    /** The last record written whose time left this is. */
    std::optional<Written> recordOf (const std::string& timeLeft)
    {
        std::scoped_lock lock (mutex);
        const auto found = byTimeLeft.find (timeLeft);
        return found != byTimeLeft.end() ? std::optional (found->second) : std::nullopt;
    }

private:
    static juce::String timeCode (int seconds)
    {
        const auto two = [] (int n) { return juce::String (n).paddedLeft ('0', 2); };
        return two (seconds / 3600) + ":" + two (seconds / 60 % 60) + ":" + two (seconds % 60) + ":00";
    }

    void write()
    {
        const auto start = Clock::now();

        for (int record = 1; ! stopped; ++record)
        {
            std::this_thread::sleep_until (start + std::chrono::milliseconds (record * intervalMs));
            const auto position = 1 + (record - 1) % positions;
            const auto line = "{\"RCType\": 102, \"props\": {\"maxpos\": " + juce::String (songSeconds)
                + ", \"pos\": " + juce::String (position) + ", \"time\": \"" + timeCode (position) + "\"}}";
            // The program's own rule gives the text the frame will carry.
            const auto timeLeft =
                StageFacts::timeLeftText (StageFacts::Transport { songSeconds, position }).toStdString();

            {
                std::scoped_lock lock (mutex);
                byTimeLeft[timeLeft] = { record, Clock::now() };
            }

            simulator.writeLine (line);
            count = record;
        }
    }

    Subprocess& simulator;
    std::mutex mutex;
    std::unordered_map<std::string, Written> byTimeLeft;
    std::atomic<int> count { 0 };
    std::atomic<bool> stopped { false };
    std::thread writer;
};

/**
    WebSocket clients of the shared stage view on loopback, opened as a browser opens them (the
    handshake by hand), all read by one thread of the bench's that answers the server's pings
    (a masked pong, as browsers do) and notes for each client when the frame of each transport
    record arrived. The handshakes happen on the caller's thread, before the reading starts.
*/
class Phones
{
public:
    struct Heard
    {
        int record = 0;
        double ms = 0.0; // from the record's line written to the frame read
    };

    Phones (int port, const juce::String& code, int count, TransportFeed& transport) : feed (transport)
    {
        for (int i = 0; i < count; ++i)
        {
            Client client;
            client.fd = openWebSocket (port, code, client.pending);

            if (client.fd < 0)
                break;

            clients.push_back (std::move (client));
        }

        reader = std::thread ([this] { read(); });
    }

    ~Phones()
    {
        stop();

        for (auto& client : clients)
            close (client.fd);
    }

    int opened() const { return (int) clients.size(); }

    /** Waits until every client has had its first state (sent at once on opening). */
    bool allHeard (std::chrono::milliseconds deadline)
    {
        for (const auto end = Clock::now() + deadline; Clock::now() < end; std::this_thread::sleep_for (20ms))
            if (firstFrames.load() == opened())
                return true;

        return false;
    }

    /** Stops the reading; what each client heard can be read from then on. */
    void stop()
    {
        stopped = true;

        if (reader.joinable())
            reader.join();
    }

    /** After stop(): per client, the records it got a frame for, in order. */
    std::vector<std::vector<Heard>> heard() const
    {
        std::vector<std::vector<Heard>> all;

        for (auto& client : clients)
            all.push_back (client.heard);

        return all;
    }

    int closedByServer() const { return closed.load(); }

private:
    struct Client
    {
        int fd = -1;
        std::string pending; // bytes of frames not yet whole
        std::vector<Heard> heard;
        int lastRecord = 0;
        bool heardAny = false;
    };

    /** The upgraded connection, or -1; what came after the answer's headers is left in pending. */
    static int openWebSocket (int port, const juce::String& code, std::string& pending)
    {
        const auto fd = connectLoopback (port);

        if (fd < 0)
            return -1;

        const auto request = "GET /s/" + code + "/ws HTTP/1.1\r\nHost: 127.0.0.1:" + juce::String (port)
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        std::string answer;

        if (sendAll (fd, request.toStdString()))
        {
            char buffer[4096];

            for (const auto end = Clock::now() + 3s; answer.find ("\r\n\r\n") == std::string::npos;)
            {
                pollfd ready { fd, POLLIN, 0 };

                if (Clock::now() > end)
                    break;

                if (poll (&ready, 1, 50) != 1)
                    continue;

                const auto got = recv (fd, buffer, sizeof (buffer), 0);

                if (got <= 0)
                    break;

                answer.append (buffer, (size_t) got);
            }
        }

        const auto headersEnd = answer.find ("\r\n\r\n");

        if (headersEnd == std::string::npos || answer.rfind ("HTTP/1.1 101", 0) != 0)
        {
            close (fd);
            return -1;
        }

        pending = answer.substr (headersEnd + 4);
        return fd;
    }

    /** A masked frame, as a browser sends (control frames only here: under 126 bytes). */
    static void sendMasked (int fd, int opcode, const std::string& payload)
    {
        const char mask[4] = { 0x1b, 0x2c, 0x3d, 0x4e };
        std::string frame;
        frame += (char) (0x80 | opcode);
        frame += (char) (0x80 | (int) std::min<size_t> (payload.size(), 125));
        frame.append (mask, 4);

        for (size_t i = 0; i < std::min<size_t> (payload.size(), 125); ++i)
            frame += (char) (payload[i] ^ mask[i % 4]);

        sendAll (fd, frame);
    }

    // The reading thread from here on.
    void read()
    {
        std::vector<pollfd> ready;

        for (auto& client : clients)
        {
            ready.push_back ({ client.fd, POLLIN, 0 });
            takeFrames (client, Clock::now());
        }

        char buffer[65536];

        while (! stopped)
        {
            if (poll (ready.data(), ready.size(), 100) <= 0)
                continue;

            for (size_t i = 0; i < ready.size(); ++i)
            {
                if ((ready[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;

                const auto got = recv (ready[i].fd, buffer, sizeof (buffer), MSG_DONTWAIT);
                const auto arrived = Clock::now();

                if (got < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;

                if (got <= 0)
                {
                    ready[i].fd = -1; // poll passes it over from now on
                    ++closed;
                    continue;
                }

                clients[i].pending.append (buffer, (size_t) got);
                takeFrames (clients[i], arrived);
            }
        }
    }

    void takeFrames (Client& client, Clock::time_point arrived)
    {
        for (;;)
        {
            const auto& bytes = client.pending;
            const auto* b = reinterpret_cast<const unsigned char*> (bytes.data());

            if (bytes.size() < 2)
                return;

            size_t length = b[1] & 0x7f, header = 2;

            if (length == 126)
            {
                if (bytes.size() < 4)
                    return;

                length = (size_t) (b[2] << 8 | b[3]);
                header = 4;
            }
            else if (length == 127)
            {
                if (bytes.size() < 10)
                    return;

                length = 0;

                for (int i = 2; i < 10; ++i)
                    length = length << 8 | b[i];

                header = 10;
            }

            if (bytes.size() < header + length)
                return;

            const auto opcode = b[0] & 0x0f;
            const auto payload = bytes.substr (header, length);
            client.pending.erase (0, header + length);

            if (opcode == 9)
                sendMasked (client.fd, 10, payload);
            else if (opcode == 1)
                heardState (client, payload, arrived);
        }
    }

    void heardState (Client& client, const std::string& state, Clock::time_point arrived)
    {
        if (! client.heardAny)
        {
            client.heardAny = true;
            ++firstFrames;
        }

        static const std::string key = "\"timeLeft\":\"";
        const auto start = state.find (key);

        if (start == std::string::npos)
            return;

        const auto from = start + key.size();
        const auto timeLeft = state.substr (from, state.find ('"', from) - from);

        // Frames come in order; a record whose state was overtaken before it left is skipped.
        if (const auto written = feed.recordOf (timeLeft); written.has_value() && written->record > client.lastRecord)
        {
            client.lastRecord = written->record;
            client.heard.push_back ({ written->record, millisecondsBetween (written->at, arrived) });
        }
    }

    TransportFeed& feed;
    std::vector<Client> clients;
    std::atomic<int> firstFrames { 0 }, closed { 0 };
    std::atomic<bool> stopped { false };
    std::thread reader;
};

/** The program's wake-ups and CPU over a state, and the transport records written meanwhile. */
struct StateCost
{
    WakeUpCount::Figures wakeUps;
    double seconds = 0.0, cpuPercent = 0.0;
    int firstRecord = 0, lastRecord = 0; // written during the state

    int records() const { return lastRecord - firstRecord + 1; }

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
        std::this_thread::sleep_until (t0 + std::chrono::seconds (second));
        wakeUps.sample();
    }

    cost.lastRecord = feed.written();
    cost.seconds = std::chrono::duration<double> (Clock::now() - t0).count();
    cost.wakeUps = wakeUps.figures (4);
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

        log = std::make_unique<SimulatorLog> (*simulator);

        // A home of its own: a fresh link code, no recent hosts, sharing only when asked for.
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::StringArray command { programPath, "--connect", "127.0.0.1" };

        if (sharing)
            command.add ("--share-stage-view");

        program = std::make_unique<Subprocess> (command);

        for (auto end = Clock::now() + 20s; Clock::now() < end && screen.topLevels (pid(), "QUENTARO Remote").empty();)
            std::this_thread::sleep_for (50ms);

        if (screen.topLevels (pid(), "QUENTARO Remote").empty())
        {
            problem = "the program's window did not appear";
            return;
        }

        if (! log->waitFor (RCType::ConnectRequest, 10s))
        {
            problem = "the program did not connect";
            return;
        }

        // A song of the show is the current one, so that the view names it.
        simulator->writeLine (R"({"RCType": 101, "props": {"currentcue": 2, "nextcue": 3}})");
        feed = std::make_unique<TransportFeed> (*simulator);
    }

    ~Session()
    {
        feed = nullptr;

        if (program != nullptr)
            program->terminate (SIGTERM);

        log = nullptr;

        if (simulator != nullptr)
            simulator->terminate (SIGTERM);
    }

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

/** Median, 95th percentile and maximum, nearest rank (the page benchmark's rule). */
struct Spread
{
    size_t count = 0;
    double median = 0.0, p95 = 0.0, max = 0.0;

    static Spread of (std::vector<double> samples)
    {
        Spread s;
        s.count = samples.size();

        if (samples.empty())
            return s;

        std::sort (samples.begin(), samples.end());
        const auto rank = [&] (double fraction)
        {
            const auto index = (long) std::ceil (fraction * (double) samples.size()) - 1;
            return samples[(size_t) std::clamp (index, 0L, (long) samples.size() - 1)];
        };

        s.median = rank (0.5);
        s.p95 = rank (0.95);
        s.max = samples.back();
        return s;
    }
};

/** The latencies of the records written during a state, for every client and for the last
    client to get each record; and how many record-and-client pairs got no frame of their own
    (their state overtaken by the next before it left). */
struct Latency
{
    Spread everyClient, lastClient;
    int missed = 0, pairs = 0;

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

        latency.everyClient = Spread::of (all);
        latency.lastClient = Spread::of (lasts);
        return latency;
    }
};

void printSpread (const std::string& name, const Spread& s, const std::string& after)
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

    const auto linkFile = home.getChildFile (".config/Application Support/QUENTARO/StageViewLink.txt");
    std::string portWhenOn;

    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for (100ms))
        if (linkFile.existsAsFile() && (portWhenOn = portAnswer (port)).rfind ("connection accepted", 0) == 0)
            break;

    const auto code = linkFile.loadFileAsString().trim();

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

        if (phones.opened() == 1 && phones.allHeard (5s))
        {
            std::this_thread::sleep_for (2s);
            one = measureState (session.pid(), *session.feed, seconds);
            std::this_thread::sleep_for (500ms); // the last record's frame arrives
        }

        phones.stop();
        heardByOne = phones.heard();
        closedOne = phones.closedByServer();
    }

    {
        Phones phones (port, code, manyPhones, *session.feed);
        openedMany = phones.opened();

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
