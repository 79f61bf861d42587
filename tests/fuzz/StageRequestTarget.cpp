#include "FuzzCheck.h"
#include "FuzzTargets.h"

#include "share/StageShareRules.h"
#include "share/StageShareServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int port = 39290;
const juce::String code = "r8dq4hzt6nwb";
// A machine's name as juce::SystemStats gives it, with a k and an i: letters
// that capitals of other scripts lower-case to (the Kelvin sign, the dotted I).
const juce::StringArray ownHosts { "127.0.0.1", "fe80::1", "mikes-macbook", "mikes-macbook.local" };
const juce::StringArray siteFiles { "stage.html", "assets/stage-1.js" };
const std::string pageText = "<!doctype html><p>stage</p>";

/** The input read loosely as one HTTP request, as the server's library hands
   its fields to the rules: the request line after any empty lines, the head up
   to the first blank line. */
struct Cut
{
    std::string requestLine, method, path, host;
    juce::int64 headerBytes = 0;
    bool hasBody = false, asksWebSocket = false;
};

std::string asciiLower (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);

    return text;
}

std::string trimmed (const std::string& text)
{
    const auto start = text.find_first_not_of (" \t\r");
    return start == std::string::npos ? std::string()
                                      : text.substr (start, text.find_last_not_of (" \t\r") - start + 1);
}

Cut cut (const uint8_t* data, size_t size)
{
    std::string text (reinterpret_cast<const char*> (data), size);
    text.erase (0, text.find_first_not_of ("\r\n"));
    const auto head = text.substr (0, std::min (text.find ("\r\n\r\n"), text.find ("\n\n")));

    Cut fields;
    fields.headerBytes = (juce::int64) head.size();
    fields.requestLine = head.substr (0, head.find ('\n'));
    fields.method = fields.requestLine.substr (0, fields.requestLine.find_first_of (" \t"));

    if (const auto target = fields.requestLine.find_first_not_of (" \t", fields.method.size());
        target != std::string::npos)
        fields.path = fields.requestLine.substr (target, fields.requestLine.find_first_of (" \t?#\r", target) - target);

    for (auto start = head.find ('\n'); start != std::string::npos; start = head.find ('\n', start + 1))
    {
        const auto line = head.substr (start + 1, head.find ('\n', start + 1) - start - 1);
        const auto colon = line.find (':');

        if (colon == std::string::npos)
            continue;

        const auto name = asciiLower (trimmed (line.substr (0, colon)));
        const auto value = trimmed (line.substr (colon + 1));

        if (name == "host" && fields.host.empty())
            fields.host = value;
        else if (name == "content-length")
            fields.hasBody |= std::strtoll (value.c_str(), nullptr, 10) > 0;
        else if (name == "transfer-encoding")
            fields.hasBody |= asciiLower (value).find ("chunked") != std::string::npos;
        else if (name == "upgrade")
            fields.asksWebSocket = asciiLower (value) == "websocket";
    }

    return fields;
}

/** The bytes up to the first NUL (a C text, as the server's library hands them
   over) as well-formed UTF-8, each byte of a malformed sequence replaced by
   U+FFFD: the framework reads malformed bytes past a string's end, so the rules
   can only be handed text. */
std::string wellFormed (const std::string& bytes)
{
    std::string text;

    for (size_t i = 0; i < bytes.size() && bytes[i] != 0;)
    {
        const auto lead = (unsigned char) bytes[i];
        const auto length = lead < 0x80    ? 1
            : lead >= 0xc2 && lead <= 0xdf ? 2
            : lead >= 0xe0 && lead <= 0xef ? 3
            : lead >= 0xf0 && lead <= 0xf4 ? 4
                                           : 0;
        auto valid = length > 0 && i + (size_t) length <= bytes.size();

        for (int k = 1; valid && k < length; ++k)
            valid = ((unsigned char) bytes[i + (size_t) k] & 0xc0) == 0x80;

        // No overlong forms, surrogates or values past U+10FFFF.
        if (valid && length >= 3)
        {
            const auto second = (unsigned char) bytes[i + 1];
            valid = ! (lead == 0xe0 && second < 0xa0) && ! (lead == 0xed && second >= 0xa0)
                && ! (lead == 0xf0 && second < 0x90) && ! (lead == 0xf4 && second >= 0x90);
        }

        text += valid ? bytes.substr (i, (size_t) length) : std::string ("\xef\xbf\xbd");
        i += valid ? (size_t) length : 1;
    }

    return text;
}

/** Whether a Host header is one of the own names as a browser writes it: in any
   case, with this port or none, with a trailing dot, an address in brackets.
   Byte for byte but for ASCII case: a browser sends a host name as ASCII (an
   international one in its xn-- form), so no other character may stand for one
   of its letters, digits or blanks. */
bool namesOwnHost (const std::string& hostHeader)
{
    const auto host = asciiLower (trimmed (hostHeader));

    for (auto& own : ownHosts)
        for (auto name : { own, own + ".", "[" + own + "]", "[" + own + ".]" })
            for (auto withPort : { name, name + ":" + juce::String (port) })
                if (host == asciiLower (withPort.toStdString()))
                    return true;

    return false;
}

void checkRules (const Cut& fields)
{
    const auto host = wellFormed (fields.host);
    StageShareRules::Request request;
    request.method = juce::String::fromUTF8 (wellFormed (fields.method).c_str());
    request.path = juce::String::fromUTF8 (wellFormed (fields.path).c_str());
    request.host = juce::String::fromUTF8 (host.c_str());
    request.headerBytes = fields.headerBytes;
    request.hasBody = fields.hasBody;
    request.asksWebSocket = fields.asksWebSocket;

    const auto answer = StageShareRules::judge (request, code, ownHosts, port, siteFiles);
    const auto own = StageShareRules::isOwnHost (request.host, ownHosts, port);
    const auto under = "/s/" + code + "/";
    const auto plainGet = own && ! request.hasBody && request.headerBytes <= StageShareRules::maxHeaderBytes;

    FUZZ_CHECK (! own || namesOwnHost (host));
    FUZZ_CHECK (answer.webSocket == (answer.status == 101));
    FUZZ_CHECK (answer.file.isEmpty() == (answer.status != 200));

    if (answer.status == 200)
    {
        FUZZ_CHECK (plainGet && (request.method == "GET" || request.method == "HEAD"));
        FUZZ_CHECK (siteFiles.contains (answer.file));
        FUZZ_CHECK (request.path == under + answer.file || (request.path == under && answer.file == "stage.html"));
    }

    if (answer.status == 101)
        FUZZ_CHECK (plainGet && request.method == "GET" && request.asksWebSocket && request.path == under + "ws");

    if (! request.path.startsWith (under) && request.headerBytes <= StageShareRules::maxHeaderBytes)
        FUZZ_CHECK (answer.status == 404);
}

//==============================================================================
/** Whether this process's network has nothing but loopback: the server listens
   on every address the machine has, and must never be reachable from outside
   (scripts/fuzz.sh and scripts/run-tests.sh run in a private network
   namespace). */
bool onlyLoopback()
{
    auto* interfaces = if_nameindex();

    if (interfaces == nullptr)
        return false;

    auto loopbackOnly = true;

    for (auto* i = interfaces; i->if_index != 0; ++i)
        loopbackOnly = loopbackOnly && std::string (i->if_name) == "lo";

    if_freenameindex (interfaces);
    return loopbackOnly;
}

/** The server every input meets, started on the first input; nullptr on a
   network with more than loopback, where only the rules are fuzzed. Never
   destroyed: libFuzzer leaves by exit, possibly while the server's thread is
   still closing an input's connection. */
StageShareServer* sharedServer()
{
    static auto* server = []() -> StageShareServer*
    {
        if (! onlyLoopback())
        {
            std::fprintf (stderr,
                "fuzz_stage_request: this network has more than loopback "
                "(no private namespace): "
                "the server is not started, only the rules are fuzzed\n");
            return nullptr;
        }

        auto* started = new StageShareServer (siteFiles,
            [] (const juce::String& name) -> std::optional<StageShareServer::File>
            {
                const auto text = name == "stage.html" ? pageText : std::string ("console.log(1);");
                return StageShareServer::File { juce::MemoryBlock (text.data(), text.size()),
                    name == "stage.html" ? "text/html" : "text/javascript" };
            });
        const auto result = started->start (port, code, [] { return ownHosts; });

        if (result.failed())
            std::fprintf (stderr, "fuzz_stage_request: %s\n", result.getErrorMessage().toRawUTF8());

        FUZZ_CHECK (result.wasOk());
        return started;
    }();

    return server;
}

/** Writes the bytes on a new connection to the server, closes the writing side,
   and reads the answer until the server closes or the deadline passes. On the
   fuzzer's thread. */
std::string exchange (const void* bytes, size_t size, Clock::duration deadline)
{
    const auto end = Clock::now() + deadline;
    const auto fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK (fd >= 0);

    // Neither the connect nor a write into a server that stops reading outlasts
    // the deadline.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds> (deadline).count();
    const timeval timeout { (time_t) (micros / 1000000), (suseconds_t) (micros % 1000000) };
    setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    std::string answer;
    auto closedByServer = false;

    if (connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
    {
        // A server that has already answered and closed refuses the rest: that is
        // an answer too.
        for (size_t sent = 0; sent < size;)
        {
            const auto n = send (fd, static_cast<const char*> (bytes) + sent, size - sent, MSG_NOSIGNAL);

            if (n <= 0)
                break;

            sent += (size_t) n;
        }

        shutdown (fd, SHUT_WR);
        char buffer[16384];

        for (auto now = Clock::now(); now < end && answer.size() < (1u << 20); now = Clock::now())
        {
            pollfd readable { fd, POLLIN, 0 };
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count();

            if (poll (&readable, 1, (int) waitMs + 1) <= 0)
                continue;

            const auto n = recv (fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
            {
                closedByServer = true;
                break;
            }

            answer.append (buffer, (size_t) n);
        }
    }

    // A connection the server still holds is reset rather than left to its idle
    // timeout, so that inputs cannot add up to the server's bound on connections.
    if (! closedByServer)
    {
        const linger reset { 1, 0 };
        setsockopt (fd, SOL_SOCKET, SO_LINGER, &reset, sizeof (reset));
    }

    close (fd);
    return answer;
}

/** The status of an answer that starts with a status line ("HTTP/1.1 404 Not
 * Found"), else 0. */
int statusOf (const std::string& answer)
{
    if (answer.rfind ("HTTP/1.", 0) != 0 || answer.size() < 12 || answer[8] != ' ')
        return 0;

    return std::atoi (answer.substr (9, 3).c_str());
}

/** Whether a request line carries the code as a path segment. The server's
   library resolves percent-escapes of plain characters and dot segments before
   the rules see the path, so the "/s/" may come from elsewhere in the line; the
   code's own letters may not. */
bool carriesCode (const std::string& requestLine)
{
    std::string decoded;

    for (size_t i = 0; i < requestLine.size(); ++i)
    {
        if (requestLine[i] == '%' && i + 2 < requestLine.size() && std::isxdigit ((unsigned char) requestLine[i + 1])
            && std::isxdigit ((unsigned char) requestLine[i + 2]))
        {
            decoded += (char) std::stoi (requestLine.substr (i + 1, 2), nullptr, 16);
            i += 2;
        }
        else
        {
            decoded += requestLine[i];
        }
    }

    return decoded.find (("/" + code + "/").toStdString()) != std::string::npos;
}

void checkServer (const uint8_t* data, size_t size, const Cut& fields)
{
    if (sharedServer() == nullptr)
        return;

    const auto status = statusOf (exchange (data, size, 300ms));

    if (status == 200 || status == 101)
        FUZZ_CHECK (carriesCode (fields.requestLine));

    // Whatever came before, the server is still up and answering a browser.
    static int inputs = 0;

    if (++inputs % 64 == 0)
        FUZZ_CHECK (quentaroFuzzStageServerServesThePage());
}
} // namespace

bool quentaroFuzzStageServerServesThePage()
{
    if (sharedServer() == nullptr)
        return true;

    const auto request = "GET /s/" + code.toStdString() + "/ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port)
        + "\r\nConnection: close\r\n\r\n";
    const auto answer = exchange (request.data(), request.size(), 500ms);
    return statusOf (answer) == 200 && answer.find (pageText) != std::string::npos;
}

void quentaroFuzzStageRequest (const uint8_t* data, size_t size)
{
    // The program runs with the user's UTF-8 locale (GTK takes it from the environment), in
    // which the framework's case and white-space functions know every script: the rules are
    // judged in one too, whatever locale the fuzzer was started in.
    static const bool utf8Locale = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    FUZZ_CHECK (utf8Locale);

    const auto fields = cut (data, size);
    checkRules (fields);
    checkServer (data, size, fields);
}
