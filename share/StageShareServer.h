#pragma once

#include "share/StageShareRules.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    Serves the stage page and its live state to the browsers of the stage (phones, tablets) over
    HTTP, read-only: libsoup's server on a thread of its own, with its own GLib main context, so
    that nothing a browser does reaches the message thread. Connections are accepted here (at
    most StageShareRules::maxConnections, each closed after idleSeconds without a request) and
    handed to libsoup; every request is judged by StageShareRules; the WebSocket only pushes.

    Each browser gets the latest state only (StageShareBrowsers): a slow phone is skipped until
    its socket has room, never queued for, and one that stays slow is closed.

    start, stop, setCode and publish are called on the message thread.
*/
class StageShareServer
{
public:
    /** The stage page's files, by entry name ("stage.html", "assets/stage-....js"): the bytes
        and MIME type of one, or nothing. Called on the server's thread. */
    struct File
    {
        juce::MemoryBlock bytes;
        juce::String mimeType;
    };

    using FileSource = std::function<std::optional<File> (const juce::String& entryName)>;

    StageShareServer (juce::StringArray stagePageFiles, FileSource files);
    ~StageShareServer();

    /** This machine's addresses and names, as a Host header may give them. Called on the
        server's thread for each request, so that it follows addresses that change. */
    using HostNames = std::function<juce::StringArray()>;

    /** Listens on every IPv4 address of the machine at the port; fails with the reason (the
        port is taken, say) and listens nowhere. */
    juce::Result start (int port, const juce::String& code, HostNames ownHosts);

    /** Closes every connection and stops listening. */
    void stop();

    bool isListening() const noexcept;

    /** A new link: requests with the old code get 404 from now on, and the browsers that were
        opened with it are closed. */
    void setCode (const juce::String& code);

    /** The view's state, as the stage page reads it (a JSON text): every browser gets it, or
        the one after it when it is slow. */
    void publish (const juce::String& stateJson);

    /** When the published state goes stale without a change of its own, in ms from now (nothing:
        never); onStale is then called on the server's thread, if browsers are open, or when the
        next one opens. Costs no wake-up while states keep coming. Message thread; onStale is set
        before start. */
    void setStaleIn (std::optional<juce::uint32> ms);
    void setOnStale (std::function<void()> onStale);

    /** Figures for the tests and the bench: browsers on the WebSocket, connections open. */
    int webSocketCount() const;
    int connectionCount() const;

    static constexpr int idleSeconds = 30;

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (StageShareServer)
};
