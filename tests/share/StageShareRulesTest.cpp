/*
 * Tests StageShareRules' two pure checks without a network. StageShareRules::judge decides each
 * request's status, served file and WebSocket flag from the code, this machine's names, the port
 * and the site's file list. StageShareRules::asciiText decides which raw bytes are taken as text.
 * In the table test, each case starts from the one baseline request built by get(), applies a
 * single change, and then compares what judge returns.
 */
#include "share/StageShareRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// The code that every good path is built from: the wrong-code cases differ from its 12 characters
// by one letter, one character fewer or more, or letter case.
const juce::String code = "k7m2p9x4w3ab";
// Names judge accepts as this machine's in the Host header: Stage-Laptop.local passes, so ASCII
// letter case is ignored, yet a Kelvin sign standing in for k does not.
const juce::StringArray ownHosts { "192.168.1.20", "10.0.0.5", "fe80::1", "stage-laptop", "stage-laptop.local",
    "kiosk" };
// The only files judge may serve: any other name under the code, such as index.html or a folder,
// gets 404.
const juce::StringArray siteFiles { "stage.html", "assets/stage-4f2a.js", "assets/stage-9c1d.css" };
// The port a Host must carry when it gives one: no port passes, while :80 or a non-number gets
// 403.
constexpr int port = 9280;

// Builds a GET that passes every rule: its Host is the first own address at this port, and its
// header is 400 bytes. Each case then changes one thing and sees what that alone does.
StageShareRules::Request get (const juce::String& path, const juce::String& host = "192.168.1.20:9280")
{
    StageShareRules::Request request;
    request.method = "GET";
    request.path = path;
    request.host = host;
    // Well under the 64 KB that the oversized-header case uses to get 431.
    request.headerBytes = 400;
    return request;
}
} // namespace

// Every request a browser, a script or a stranger may send, and what it gets: only the page's
// own files and the WebSocket, under the code and this machine's name.
TEST (StageShareRules, OnlyThePagesFilesAndItsWebSocketAreAnswered)
{
    using Change = std::function<void (StageShareRules::Request&)>;
    // The change for cases that send the baseline as it stands.
    const auto none = [] (StageShareRules::Request&) {};
    const juce::String under = "/s/" + code + "/";

    // A case: its label for the trace, the path, one change, the expected status, and the file to
    // be served (empty when none is).
    const struct
    {
        const char* what;
        juce::String path;
        Change change;
        int status;
        const char* file;
    } cases[] = {
        { "the page", under, none, 200, "stage.html" },
        { "its script", under + "assets/stage-4f2a.js", none, 200, "assets/stage-4f2a.js" },
        { "HEAD of its style", under + "assets/stage-9c1d.css", [] (auto& r) { r.method = "HEAD"; }, 200,
            "assets/stage-9c1d.css" },
        { "by the machine's name", under, [] (auto& r) { r.host = "Stage-Laptop.local:9280"; }, 200, "stage.html" },
        { "a Host without a port", under, [] (auto& r) { r.host = "10.0.0.5"; }, 200, "stage.html" },
        { "an IPv6 Host", under, [] (auto& r) { r.host = "[fe80::1]:9280"; }, 200, "stage.html" },
        { "the WebSocket", under + "ws", [] (auto& r) { r.asksWebSocket = true; }, 101, "" },
        { "the WebSocket's path without the upgrade", under + "ws", none, 400, "" },
        { "no code", "/", none, 404, "" },
        { "no code, the page's file", "/stage.html", none, 404, "" },
        { "a wrong code", "/s/k7m2p9x4w3ac/", none, 404, "" },
        { "the code cut short", "/s/k7m2p9x4w3a/", none, 404, "" },
        { "the code, longer", "/s/k7m2p9x4w3abc/", none, 404, "" },
        { "the code without its slash", "/s/" + code, none, 404, "" },
        { "the code in capitals", "/s/K7M2P9X4W3AB/", none, 404, "" },
        { "a wrong code, POST", "/s/zzzzzzzzzzzz/", [] (auto& r) { r.method = "POST"; }, 404, "" },
        { "POST with the code", under,
            [] (auto& r)
            {
                r.method = "POST";
                r.hasBody = true;
            },
            405, "" },
        { "PUT", under, [] (auto& r) { r.method = "PUT"; }, 405, "" },
        { "DELETE", under, [] (auto& r) { r.method = "DELETE"; }, 405, "" },
        { "OPTIONS", under, [] (auto& r) { r.method = "OPTIONS"; }, 405, "" },
        { "GET with a body", under, [] (auto& r) { r.hasBody = true; }, 413, "" },
        { "a path out of the site", under + "../../etc/passwd", none, 404, "" },
        { "an encoded way out", under + "%2e%2e/%2e%2e/etc/passwd", none, 404, "" },
        { "a file that is not the stage page's", under + "index.html", none, 404, "" },
        { "a folder", under + "assets/", none, 404, "" },
        { "a doubled slash", under + "/assets/stage-4f2a.js", none, 404, "" },
        { "an oversized header", under, [] (auto& r) { r.headerBytes = 64 * 1024; }, 431, "" },
        { "a foreign Host", under, [] (auto& r) { r.host = "evil.example:9280"; }, 403, "" },
        { "a foreign Host, rebinding to this address's name", under,
            [] (auto& r) { r.host = "192.168.1.20.evil.example"; }, 403, "" },
        { "no Host", under, [] (auto& r) { r.host = ""; }, 403, "" },
        { "this address at another port", under, [] (auto& r) { r.host = "192.168.1.20:80"; }, 403, "" },
        { "a port that is not a number", under, [] (auto& r) { r.host = "192.168.1.20:92x0"; }, 403, "" },
        // Names that only a lax comparison would take for this machine's.
        { "a vertical tab before the address", under, [] (auto& r) { r.host = "\v192.168.1.20"; }, 403, "" },
        { "a Kelvin sign for the k of a name", under,
            [] (auto& r) { r.host = juce::String ("kiosk").replace ("k", juce::String::charToString (0x212a)); }, 403,
            "" },
        { "an em space before the address", under,
            [] (auto& r) { r.host = juce::String::charToString (0x2003) + "192.168.1.20"; }, 403, "" },
        { "a WebSocket from a foreign Host", under + "ws",
            [] (auto& r)
            {
                r.asksWebSocket = true;
                r.host = "evil.example";
            },
            403, "" },
    };

    // SCOPED_TRACE puts the label on any failure, so a failing row can be told apart within one
    // loop.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto request = get (c.path);
        c.change (request);
        const auto answer = StageShareRules::judge (request, code, ownHosts, port, siteFiles);
        EXPECT_EQ (answer.status, c.status);
        EXPECT_EQ (answer.file, juce::String (c.file));
        // The WebSocket flag must be set exactly when the status is 101. The ws path without the
        // upgrade gets 400 and no flag.
        EXPECT_EQ (answer.webSocket, c.status == 101);
    }
}

// What the server takes from a request's bytes as text: printable ASCII only, so that no crafted
// byte (a lone UTF-8 continuation byte, a control character) reaches a text conversion.
TEST (StageShareRules, OnlyPrintableAsciiIsTakenAsText)
{
    // Each case pairs a byte string with whether asciiText should take it.
    const struct
    {
        const char* bytes;
        bool taken;
    } cases[] = {
        { "GET", true },
        { "/s/k7m2p9x4w3ab/assets/stage-4f2a.js", true },
        { "192.168.1.20:9280", true },
        { "", true },
        { "\x80"
          "AAAA",
            false },
        { "/s/\xc0/", false },
        { "/s/\xe2\x80\x83x", false },
        { "GET\r\n", false },
        { "a\tb", false },
        { "\x7f", false },
    };

    for (const auto& c : cases)
    {
        // On success, the text must equal the bytes unchanged. On refusal, it must be empty.
        const auto text = StageShareRules::asciiText (c.bytes);
        EXPECT_EQ (text.has_value(), c.taken) << c.bytes;

        if (text)
        {
            EXPECT_EQ (*text, juce::String (c.bytes));
        }
    }

    // A null pointer is refused, not read.
    EXPECT_FALSE (StageShareRules::asciiText (nullptr));
    // One byte over maxHeaderBytes is refused even though every byte is a printable a, so the
    // length limit holds apart from the character check.
    EXPECT_FALSE (StageShareRules::asciiText (std::string ((size_t) StageShareRules::maxHeaderBytes + 1, 'a').c_str()));
}
