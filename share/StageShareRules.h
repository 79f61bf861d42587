#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the stage view's server answers to each request: read-only by construction, so it
    answers only GET (and HEAD) of the stage page's own files under the link's code and the
    WebSocket that pushes the view's state; everything else gets an error and changes nothing.
    A request without the right code gets 404 whatever it asks; one whose Host header names
    neither an address of this machine nor its name gets 403 (a page of another site that
    rebinds its name to this machine reads nothing). Plain logic, called on the server's thread.
*/
struct StageShareRules
{
    struct Request
    {
        juce::String method;         // as sent: "GET", "POST", ...
        juce::String path;           // as the server decoded it, without the query
        juce::String host;           // the Host header, empty without one
        juce::int64 headerBytes = 0; // the request line and headers
        bool hasBody = false;        // a Content-Length above 0 or a chunked body
        bool asksWebSocket = false;  // "Upgrade: websocket"
    };

    struct Answer
    {
        int status = 404;
        juce::String file;      // with 200: the site's file to send ("stage.html", "assets/...")
        bool webSocket = false; // the WebSocket's upgrade goes ahead
    };

    /** The answer to a request, for the link's code, this machine's names and addresses (as a
        Host header may give them) and the stage page's files in the site. */
    static Answer judge (const Request& request, const juce::String& code, const juce::StringArray& ownHosts, int port,
        const juce::StringArray& siteFiles);

    /** Whether a Host header names this machine at the server's port: one of its addresses or
        names, with no port or this one; IPv6 addresses in brackets. Anything but printable
        ASCII is no name of this machine. */
    static bool isOwnHost (const juce::String& hostHeader, const juce::StringArray& ownHosts, int port);

    /** A request's method, path or Host header as text, when it is printable ASCII (all a
        request of the stage page's own carries) of at most maxHeaderBytes; nothing otherwise, so
        that no crafted byte reaches a text conversion or the rules. */
    static std::optional<juce::String> asciiText (const char* bytes);

    /** The path below the code that opens the WebSocket. */
    static constexpr const char* webSocketPath = "ws";

    static constexpr int maxHeaderBytes = 8192;
    static constexpr int maxConnections = 64;
};
