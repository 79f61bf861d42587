#pragma once

// The shared stage view's other end for the bench: a host that plays (transport records written
// to the simulator at a playing host's rate) and phones (WebSocket clients opened as browsers
// open them), both on threads of the bench's own, timed against each other.

#include "show/StageFacts.h"

#include "support/Subprocess.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace StageShareClients
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** A TCP connection to 127.0.0.1:port, or -1 with errno saying why. */
inline int connectLoopback (int port)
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

inline bool sendAll (int fd, const std::string& bytes)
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

} // namespace StageShareClients
