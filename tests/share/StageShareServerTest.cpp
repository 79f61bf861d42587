// The stage view's server on the wire, inside the test's own network namespace: what each
// request gets, what the WebSocket pushes, and that a phone that never reads holds up nobody.

#include "share/StageShareServer.h"

#include "support/Soak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int port = 39280;
const juce::String code = "k7m2p9x4w3ab";

std::unique_ptr<StageShareServer> startServer()
{
    auto server = std::make_unique<StageShareServer> (juce::StringArray { "stage.html", "assets/stage-1.js" },
        [] (const juce::String& name) -> std::optional<StageShareServer::File>
        {
            const juce::String text = name == "stage.html" ? "<!doctype html><p>stage</p>" : "console.log(1);";
            return StageShareServer::File { juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()),
                name.endsWith (".html") ? "text/html" : "text/javascript" };
        });
    const auto started = server->start (port, code, [] { return juce::StringArray { "127.0.0.1", "stage-laptop" }; });
    EXPECT_TRUE (started.wasOk()) << started.getErrorMessage();
    return server;
}

/** Sends a request as it stands and reads the answer until the server closes or 3 s pass. */
juce::String exchange (const juce::String& requestText)
{
    juce::StreamingSocket socket;

    if (! socket.connect ("127.0.0.1", port, 2000))
        return {};

    socket.write (requestText.toRawUTF8(), (int) requestText.getNumBytesAsUTF8());
    juce::MemoryOutputStream answer;
    char buffer[4096];

    for (const auto end = Clock::now() + 3s; Clock::now() < end;)
    {
        if (socket.waitUntilReady (true, 100) != 1)
            continue;

        const auto read = socket.read (buffer, sizeof (buffer), false);

        if (read <= 0)
            break;

        answer.write (buffer, (size_t) read);

        // One answer is enough: the server keeps the connection for the next request.
        const auto text = answer.toString();

        if (text.contains ("\r\n\r\n")
            && text.fromFirstOccurrenceOf ("\r\n\r\n", false, false).getNumBytesAsUTF8()
                >= (size_t) text.fromFirstOccurrenceOf ("Content-Length: ", false, true).getIntValue())
            break;
    }

    return answer.toString();
}

int statusOf (const juce::String& answer)
{
    return answer.upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false).getIntValue();
}

juce::String get (const juce::String& path, const juce::String& host = "127.0.0.1:39280",
    const juce::String& method = "GET", const juce::String& extra = {})
{
    return method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
}

/** A browser's WebSocket, by hand: the handshake, then the server's unmasked text frames. */
class Browser
{
public:
    explicit Browser (int receiveBufferBytes = 0)
    {
        if (! socket.connect ("127.0.0.1", port, 2000))
            return;

        // A phone that stops reading: its receive buffer small, so that the server's side fills.
        if (receiveBufferBytes > 0)
            setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof (int));

        const juce::String handshake = "GET /s/" + code
            + "/ws HTTP/1.1\r\nHost: 127.0.0.1:39280\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        socket.write (handshake.toRawUTF8(), (int) handshake.getNumBytesAsUTF8());
        upgraded = readUntil ([this] { return headersEnd() != std::string_view::npos; }, 10s);

        if (! upgraded)
            return;

        // The server's first frame may come in the same read as the answer's headers: only the
        // headers are text, the frame's bytes (0x81 ...) stay as they came.
        const auto end = headersEnd();
        const std::string received (static_cast<const char*> (pending.getData()), pending.getDataSize());
        upgraded = statusOf (juce::String (received.substr (0, end))) == 101;
        pending.reset();
        pending.write (received.data() + end + 4, received.size() - end - 4);
    }

    bool isOpen() const { return upgraded; }

    /** The texts of the frames that arrive until one equals the expected text or time runs out. */
    bool receives (const juce::String& expected, std::chrono::milliseconds deadline)
    {
        return readUntil (
            [&]
            {
                while (auto text = takeFrame())
                    if (*text == expected)
                        return true;

                return false;
            },
            deadline);
    }

    /** The last text frame that has arrived by now, without waiting; nothing when none did. */
    std::optional<juce::String> latestNow()
    {
        readUntil ([] { return true; }, 0ms);
        char buffer[65536];

        while (socket.waitUntilReady (true, 0) == 1)
        {
            const auto read = socket.read (buffer, sizeof (buffer), false);

            if (read <= 0)
                break;

            pending.write (buffer, (size_t) read);
        }

        std::optional<juce::String> last;

        while (auto text = takeFrame())
            last = text;

        return last;
    }

    /** A masked text frame, as browsers send. */
    void say (const juce::String& text, int opcode = 1)
    {
        juce::MemoryOutputStream frame;
        const auto size = (int) text.getNumBytesAsUTF8();
        frame.writeByte ((char) (0x80 | opcode));
        frame.writeByte ((char) (0x80 | size)); // under 126 bytes
        const char mask[4] = { 1, 2, 3, 4 };
        frame.write (mask, 4);

        for (int i = 0; i < size; ++i)
            frame.writeByte ((char) (text.toRawUTF8()[i] ^ mask[i % 4]));

        socket.write (frame.getData(), (int) frame.getDataSize());
    }

private:
    /** Where the answer's headers end in what has arrived (npos while they have not). */
    size_t headersEnd() const
    {
        return std::string_view (static_cast<const char*> (pending.getData()), pending.getDataSize()).find ("\r\n\r\n");
    }

    bool readUntil (std::function<bool()> done, std::chrono::milliseconds deadline)
    {
        char buffer[65536];

        for (const auto end = Clock::now() + deadline; ! done();)
        {
            if (Clock::now() > end)
                return false;

            if (socket.waitUntilReady (true, 50) != 1)
                continue;

            const auto read = socket.read (buffer, sizeof (buffer), false);

            if (read <= 0)
                return done();

            pending.write (buffer, (size_t) read);
        }

        return true;
    }

    std::optional<juce::String> takeFrame()
    {
        const auto* bytes = static_cast<const unsigned char*> (pending.getData());
        const auto available = pending.getDataSize();

        if (available < 2)
            return {};

        size_t length = bytes[1] & 0x7f, header = 2;

        if (length == 126)
        {
            if (available < 4)
                return {};

            length = (size_t) (bytes[2] << 8 | bytes[3]);
            header = 4;
        }
        else if (length == 127)
        {
            if (available < 10)
                return {};

            length = 0;

            for (int i = 2; i < 10; ++i)
                length = length << 8 | bytes[i];

            header = 10;
        }

        if (available < header + length)
            return {};

        const auto opcode = bytes[0] & 0x0f;
        const auto text = juce::String::fromUTF8 ((const char*) bytes + header, (int) length);
        juce::MemoryBlock rest (bytes + header + length, available - header - length);
        pending.reset();
        pending << rest;
        // A browser answers the server's keep-alive pings.
        if (opcode == 9)
            say (text, 10);

        return opcode == 1 ? text : takeFrame();
    }

    juce::StreamingSocket socket;
    juce::MemoryOutputStream pending;
    bool upgraded = false;
};

/** This process's resident memory, in KB. */
long residentKb()
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return -1;
}
} // namespace

TEST (StageShareServer, EachRequestIsAnsweredByTheRulesOnTheWire)
{
    auto server = startServer();
    const auto under = "/s/" + code + "/";

    const struct
    {
        const char* what;
        juce::String request;
        int status;
    } cases[] = {
        { "the page", get (under), 200 },
        { "its script", get (under + "assets/stage-1.js"), 200 },
        { "no code", get ("/"), 404 },
        { "a wrong code", get ("/s/k7m2p9x4w3ac/"), 404 },
        { "a path out of the site", get (under + "../../../etc/passwd"), 404 },
        { "POST with a body", get (under, "127.0.0.1:39280", "POST", "Content-Length: 5\r\n") + "hello", 405 },
        { "GET with a body", get (under, "127.0.0.1:39280", "GET", "Content-Length: 5\r\n") + "hello", 413 },
        { "a foreign Host", get (under, "evil.example:39280"), 403 },
        { "an oversized header",
            get (under, "127.0.0.1:39280", "GET", "X-Padding: " + juce::String::repeatedString ("a", 20000) + "\r\n"),
            431 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto answer = exchange (c.request);
        EXPECT_EQ (statusOf (answer), c.status) << answer.substring (0, 300);

        if (c.status == 200)
        {
            EXPECT_TRUE (answer.contains ("Referrer-Policy: no-referrer"));
        }
    }

    EXPECT_TRUE (exchange (get (under)).contains ("<p>stage</p>"));
}

TEST (StageShareServer, TheWebSocketPushesTheLatestStateAgainWhileNothingChangesAndWhatABrowserSaysChangesNothing)
{
    auto server = startServer();
    server->publish (R"({"song":"2 - Song 2"})");

    Browser phone;
    ASSERT_TRUE (phone.isOpen());
    EXPECT_TRUE (phone.receives (R"({"song":"2 - Song 2"})", 10s)) << "the state at once on opening";

    // What a browser sends is dropped; the push goes on.
    phone.say (R"({"cmd":"play"})");
    server->publish (R"({"song":"3 - Song 3"})");
    EXPECT_TRUE (phone.receives (R"({"song":"3 - Song 3"})", 10s));

    // Nothing changes: the same state again within the heartbeat, a sign the laptop is there.
    EXPECT_TRUE (phone.receives (R"({"song":"3 - Song 3"})", 10s)) << "said again without a change";

    // A new link closes the browsers that opened the old one.
    server->setCode ("zzzzzzzzzzzz");
    EXPECT_FALSE (phone.receives ("never", 1s));
    EXPECT_EQ (statusOf (exchange (get ("/s/" + code + "/"))), 404);
}

TEST (StageShareServer, APhoneThatNeverReadsHoldsUpNobody)
{
    auto server = startServer();
    Browser stalled (4096);
    std::vector<std::unique_ptr<Browser>> phones;

    for (int i = 0; i < 20; ++i)
        phones.push_back (std::make_unique<Browser>());

    ASSERT_TRUE (stalled.isOpen());

    for (auto& phone : phones)
        ASSERT_TRUE (phone->isOpen());

    // States of 4 KB, as fast as the program could publish them: the stalled phone's socket
    // fills, the others get the last one.
    const auto padding = juce::String::repeatedString ("x", 4000);
    juce::String last;

    for (int i = 0; i < 3000; ++i)
    {
        last = R"({"n":)" + juce::String (i) + R"(,"pad":")" + padding + "\"}";
        server->publish (last);
    }

    for (auto& phone : phones)
        EXPECT_TRUE (phone->receives (last, 10s));

    EXPECT_EQ (server->webSocketCount(), 21);
}

TEST (StageShareServer, FiftyPhonesKeepUpWhileOneNeverReadsAndMemoryStaysFlat)
{
    auto server = startServer();
    Browser stalled (4096);
    std::vector<std::unique_ptr<Browser>> phones;

    // Beside them, a connection that never says a word: closed after the idle time.
    juce::StreamingSocket silent;
    ASSERT_TRUE (silent.connect ("127.0.0.1", port, 2000));

    for (int i = 0; i < 49; ++i)
        phones.push_back (std::make_unique<Browser>());

    ASSERT_TRUE (stalled.isOpen());

    for (auto& phone : phones)
        ASSERT_TRUE (phone->isOpen());

    // The server counts a browser just after its handshake's answer has left.
    for (const auto end = Clock::now() + 2s; server->webSocketCount() < 50 && Clock::now() < end;)
        std::this_thread::sleep_for (1ms);

    ASSERT_EQ (server->webSocketCount(), 50);

    // Twenty states a second of 1 KB (a long song name and the texts around it), for twenty
    // seconds (make bench: a minute): the stalled phone's socket fills within seconds.
    const auto padding = juce::String::repeatedString ("x", 1000);
    const auto stateOf = [&] (int n) { return R"({"n":)" + juce::String (n) + R"(,"pad":")" + padding + "\"}"; };
    std::vector<int> seen (phones.size(), -1);
    int worstLag = 0, published = 0;
    long rssAfterWarmUp = 0;
    const auto start = Clock::now();
    const auto soak = soakLength (20s, 60s);

    while (Clock::now() - start < soak)
    {
        server->publish (stateOf (++published));
        const auto tick = Clock::now() + 50ms;

        // Each phone reads what has come within the tick, as a browser would.
        while (Clock::now() < tick)
            for (size_t i = 0; i < phones.size(); ++i)
                if (const auto text = phones[i]->latestNow())
                    seen[i] = text->fromFirstOccurrenceOf (R"("n":)", false, false).getIntValue();

        for (auto n : seen)
            worstLag = std::max (worstLag, published - n);

        if (rssAfterWarmUp == 0 && Clock::now() - start > soak / 6)
            rssAfterWarmUp = residentKb();
    }

    const auto rssAtEnd = residentKb();
    std::cout << "states published " << published << ", worst lag of a reading phone " << worstLag
              << " states; resident memory after " << (soak / 6).count() << " s " << rssAfterWarmUp << " KB, after "
              << soak.count() << " s " << rssAtEnd << " KB; " << server->webSocketCount() << " browsers left"
              << std::endl;

    // A reading phone is at most a few ticks behind, whatever the stalled one does.
    EXPECT_LE (worstLag, 4);
    EXPECT_LT (rssAtEnd - rssAfterWarmUp, 4096) << "no queue grows for the stalled phone";

    // The phone that stayed stalled is closed, some 15 s after its socket filled.
    for (const auto end = Clock::now() + 30s; server->webSocketCount() > 49 && Clock::now() < end;)
        std::this_thread::sleep_for (10ms);

    EXPECT_EQ (server->webSocketCount(), 49) << "the phone that stayed stalled was closed";
    char byte;
    EXPECT_TRUE (silent.waitUntilReady (true, 30000) == 1 && silent.read (&byte, 1, false) <= 0)
        << "the silent connection was closed, 30 s after it was accepted";
}

TEST (StageShareServer, AStateGoesStaleWhenItsMomentPassesWhileABrowserWatches)
{
    auto server = startServer();
    std::atomic<int> stale { 0 };
    std::atomic<Clock::rep> staleAt { 0 };
    server->setOnStale (
        [&]
        {
            staleAt = Clock::now().time_since_epoch().count();
            ++stale;
        });

    // Nobody watches: nothing is called.
    server->setStaleIn (50);
    server->publish (R"({"motion":"Playing"})");
    std::this_thread::sleep_for (200ms);
    EXPECT_EQ (stale.load(), 0);

    // A browser opens after the moment passed: the state is worked out again at once.
    Browser phone;
    ASSERT_TRUE (phone.isOpen());
    ASSERT_TRUE (phone.receives (R"({"motion":"Playing"})", 10s));

    for (const auto end = Clock::now() + 10s; stale.load() == 0 && Clock::now() < end;)
        std::this_thread::sleep_for (1ms);

    EXPECT_EQ (stale.load(), 1);

    // Moved later by a record that changed nothing to send: called at the later moment only,
    // judged by the order of the calls (a loaded machine may be late with any of them). A round
    // whose move came after the first moment had passed shows nothing, and is tried again.
    for (int round = 0; round < 5; ++round)
    {
        const auto before = stale.load();
        const auto start = Clock::now();
        server->setStaleIn (1000);
        server->publish (R"({"motion":"Playing","n":)" + juce::String (round + 1) + "}");
        std::this_thread::sleep_for (100ms);
        server->setStaleIn (2000);
        const auto moved = Clock::now();

        if (moved - start >= 900ms)
        {
            for (const auto end = Clock::now() + 5s; stale.load() == before && Clock::now() < end;)
                std::this_thread::sleep_for (1ms);

            continue;
        }

        for (const auto end = Clock::now() + 10s; stale.load() == before && Clock::now() < end;)
            std::this_thread::sleep_for (1ms);

        ASSERT_EQ (stale.load(), before + 1) << "called once";
        const auto after = Clock::time_point (Clock::duration (staleAt.load())) - start;
        EXPECT_GE (after, 1900ms) << "not before the moment that was moved later";
        return;
    }

    FAIL() << "the machine never moved the moment within 0.9 s";
}
