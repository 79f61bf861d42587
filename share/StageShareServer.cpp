/*
 * Runs the stage view's HTTP and WebSocket server on a thread of its own, with its own GLib main
 * context and loop. start replaces any running server, stores the code and host-name source under
 * the lock, then blocks until the thread has tried to listen; a failure stops it again and comes
 * back as the Result. A socket service accepts each connection, counts it, caps the count at
 * maxConnections and gives it an idle timer before handing it to libsoup. Each request is judged
 * by StageShareRules, files come from the FileSource, and a WebSocket upgrade is passed to
 * StageShareBrowsers. StageShareServer forwards each call to Impl.
 */
#include "share/StageShareServer.h"

#include "share/StageShareBrowsers.h"

#include <libsoup/soup.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

class StageShareServer::Impl
{
public:
    Impl (juce::StringArray files, FileSource source) : siteFiles (std::move (files)), fileSource (std::move (source))
    {}

    ~Impl() { stop(); }

    //==============================================================================
    juce::Result start (int newPort, const juce::String& newCode, HostNames newOwnHosts)
    {
        // The old thread must be joined before context and loop are replaced, so a second start
        // tears the running server down first.
        stop();

        {
            const juce::ScopedLock sl (lock);
            code = newCode;
            ownHosts = std::move (newOwnHosts);
        }

        port = newPort;
        context = g_main_context_new();
        loop = g_main_loop_new (context, FALSE);
        browsers.attach (context);

        // started lives on this stack while the thread holds a reference to it; failure.get()
        // blocks until run has called set_value, so the promise is not touched after this scope
        // ends. An empty text means the port is open.
        std::promise<juce::String> started;
        auto failure = started.get_future();
        thread = std::thread ([this, &started] { run (started); });
        const auto error = failure.get();

        if (error.isNotEmpty())
        {
            // run has already closed what open made and left without running the loop; stop still
            // joins the thread and releases context and loop.
            stop();
            return juce::Result::fail (error);
        }

        return juce::Result::ok();
    }

    void stop()
    {
        // Without a running thread there is nothing to stop, so stop before start, or twice, does
        // nothing.
        if (! thread.joinable())
            return;

        // The server's thread closes what it opened, then leaves its loop.
        g_main_context_invoke (
            context,
            [] (gpointer self) -> gboolean
            {
                static_cast<Impl*> (self)->closeEverything();
                g_main_loop_quit (static_cast<Impl*> (self)->loop);
                return G_SOURCE_REMOVE;
            },
            this);
        // join returns once run has left its loop and popped the context; only then may context
        // and loop be released.
        thread.join();
        // States published from now on are kept but no longer handed to a thread.
        browsers.attach (nullptr);
        g_main_loop_unref (loop);
        g_main_context_unref (context);
        loop = nullptr;
        context = nullptr;
    }

    bool isListening() const noexcept { return listening.load(); }

    void setCode (const juce::String& newCode)
    {
        {
            const juce::ScopedLock sl (lock);
            // The next request is judged against the new code at once; the browsers of the old
            // link are closed on the server's thread.
            code = newCode;
        }

        // The browsers opened with the old link lose their state: what they show is no longer
        // shared.
        if (context != nullptr)
            g_main_context_invoke (
                context,
                [] (gpointer self) -> gboolean
                {
                    static_cast<Impl*> (self)->browsers.closeAll();
                    return G_SOURCE_REMOVE;
                },
                this);
    }

    void publish (const juce::String& stateJson) { browsers.publish (stateJson); }

    StageShareBrowsers browsers;

    int webSocketCount() const noexcept { return browsers.count(); }

    std::atomic<int> connections { 0 };

private:
    //==============================================================================
    // The server's thread from here on.
    void run (std::promise<juce::String>& started)
    {
        // As the thread's default context, sources that libsoup and GIO make while serving attach
        // to this loop rather than the global one.
        g_main_context_push_thread_default (context);
        const auto error = open();
        // Unblocks start; after this, started may no longer exist, so run does not touch it again.
        started.set_value (error);

        if (error.isEmpty())
            g_main_loop_run (loop);
        else
            closeEverything();

        g_main_context_pop_thread_default (context);
    }

    juce::String open()
    {
        server = soup_server_new ("server-header", "", nullptr);
        soup_server_add_handler (server, nullptr, handleRequest, this, nullptr);
        g_signal_connect (server, "request-started", G_CALLBACK (requestStarted), this);
        soup_server_add_websocket_handler (server, nullptr, nullptr, nullptr, handleWebSocket, this, nullptr);

        // Connections are accepted here, so that their number and idle time are bounded.
        service = g_socket_service_new();
        GError* error = nullptr;
        // The IPv4 any-address: every IPv4 interface of the machine, at the given port.
        auto* any = g_inet_address_new_any (G_SOCKET_FAMILY_IPV4);
        auto* address = g_inet_socket_address_new (any, (guint16) port);
        g_object_unref (any);
        const auto added = g_socket_listener_add_address (G_SOCKET_LISTENER (service), address, G_SOCKET_TYPE_STREAM,
            G_SOCKET_PROTOCOL_TCP, nullptr, nullptr, &error);
        g_object_unref (address);

        if (! added)
        {
            const juce::String reason = "cannot listen on TCP port " + juce::String (port) + ": "
                + juce::String::fromUTF8 (error != nullptr ? error->message : "unknown error");
            g_clear_error (&error);
            return reason;
        }

        g_signal_connect (service, "incoming", G_CALLBACK (acceptConnection), this);
        g_socket_service_start (service);
        // Set only once the service has started, so isListening never reports a port that failed
        // to open.
        listening = true;
        return {};
    }

    void closeEverything()
    {
        // Browsers are closed first, so their close frames are queued before the listener and the
        // server go.
        listening = false;
        browsers.closeAll();

        if (service != nullptr)
        {
            g_socket_service_stop (service);
            g_socket_listener_close (G_SOCKET_LISTENER (service));
            g_clear_object (&service);
        }

        if (server != nullptr)
        {
            soup_server_disconnect (server);
            g_clear_object (&server);
        }

        // What the closing still has to say goes before the loop ends.
        while (g_main_context_iteration (context, FALSE))
        {}

        // A connection something still holds no longer reports to this server.
        for (auto& entry : std::exchange (idle, {}))
        {
            // Entries still held here belong to connections not yet finalized; dropping the weak
            // reference keeps connectionGone from reaching this Impl later.
            stopTimer (entry);
            g_object_weak_unref (G_OBJECT (entry.connection), connectionGone, this);
        }

        // No connectionGone will count the remaining connections down any more, so the count
        // starts again from zero.
        connections = 0;
    }

    static gboolean acceptConnection (GSocketService*, GSocketConnection* connection, GObject*, gpointer self)
    {
        auto& impl = *static_cast<Impl*> (self);

        // Over the cap the connection is closed at once and never counted; TRUE tells GIO the
        // connection was handled.
        if (impl.connections.load() >= StageShareRules::maxConnections)
        {
            g_io_stream_close (G_IO_STREAM (connection), nullptr, nullptr);
            return TRUE;
        }

        auto* socket = g_socket_connection_get_socket (connection);
        GError* error = nullptr;
        auto* local = g_socket_get_local_address (socket, nullptr);
        auto* remote = g_socket_get_remote_address (socket, nullptr);

        // Counted up here and down only in connectionGone, when the connection object is
        // finalized, so the count covers every connection object still alive, WebSockets included.
        ++impl.connections;
        // Entries may move when idle grows, which is harmless: the timer's callback is given the
        // GSocket, not the entry.
        impl.idle.push_back ({ connection, socket, addressText (remote), nullptr });
        impl.armIdleTimer (&impl.idle.back());
        g_object_weak_ref (G_OBJECT (connection), connectionGone, self);

        if (! soup_server_accept_iostream (impl.server, G_IO_STREAM (connection), local, remote, &error))
            g_clear_error (&error);

        g_clear_object (&local);
        g_clear_object (&remote);
        return TRUE;
    }

    //==============================================================================
    /** A connection's idle time: it is closed idleSeconds after it was accepted or its last
        request began, unless it became a WebSocket (a browser on it only listens; the
        browsers' side finds the phones that vanished). One timer each, second-aligned, so that
        GLib wakes the thread once for all that fall due together. */
    struct Idle
    {
        GSocketConnection* connection;
        GSocket* socket;
        juce::String remote; // how a request names its connection (the server holds no socket of it)
        GSource* timer;
    };

    static juce::String addressText (GSocketAddress* address)
    {
        if (! G_IS_INET_SOCKET_ADDRESS (address))
            return {};

        auto* inet = G_INET_SOCKET_ADDRESS (address);
        auto* text = g_inet_address_to_string (g_inet_socket_address_get_address (inet));
        const auto result = juce::String (text) + ":" + juce::String (g_inet_socket_address_get_port (inet));
        g_free (text);
        return result;
    }

    // A message names its connection only by its remote address, so the entry is found by
    // comparing that text; an empty text matches no entry.
    Idle* idleOf (SoupServerMessage* message)
    {
        const auto remote = addressText (soup_server_message_get_remote_address (message));

        for (auto& entry : idle)
            if (remote.isNotEmpty() && entry.remote == remote)
                return &entry;

        return nullptr;
    }

    static void stopTimer (Idle& entry)
    {
        if (entry.timer != nullptr)
        {
            g_source_destroy (entry.timer);
            g_source_unref (entry.timer);
            entry.timer = nullptr;
        }
    }

    // Re-arming replaces the previous timer, so the idleSeconds count again from now; a null entry
    // is ignored.
    void armIdleTimer (Idle* entry)
    {
        if (entry == nullptr)
            return;

        stopTimer (*entry);
        entry->timer = g_timeout_source_new_seconds ((guint) idleSeconds);
        g_source_set_callback (
            entry->timer,
            [] (gpointer data) -> gboolean
            {
                // Shut down rather than closed under the server: it reads the end and lets go.
                g_socket_shutdown (static_cast<GSocket*> (data), TRUE, TRUE, nullptr);
                // The timer is a one-shot; a later request arms a new one.
                return G_SOURCE_REMOVE;
            },
            entry->socket, nullptr);
        g_source_attach (entry->timer, context);
    }

    void forgetIdleTimer (GObject* connection)
    {
        for (auto it = idle.begin(); it != idle.end(); ++it)
        {
            if ((GObject*) it->connection == connection)
            {
                stopTimer (*it);
                idle.erase (it);
                return;
            }
        }
    }

    // Runs when the connection object is finalized.
    static void connectionGone (gpointer self, GObject* gone)
    {
        auto& impl = *static_cast<Impl*> (self);
        --impl.connections;
        impl.forgetIdleTimer (gone);
    }

    static void requestStarted (SoupServer*, SoupServerMessage* message, gpointer self)
    {
        auto& impl = *static_cast<Impl*> (self);
        // Each request a connection begins restarts its idle time.
        impl.armIdleTimer (impl.idleOf (message));
    }

    static void handleRequest (SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self)
    {
        static_cast<Impl*> (self)->answer (message);
    }

    void answer (SoupServerMessage* message)
    {
        auto* headers = soup_server_message_get_request_headers (message);
        const auto* hostBytes = soup_message_headers_get_one (headers, "Host");
        const auto method = StageShareRules::asciiText (soup_server_message_get_method (message));
        const auto path = StageShareRules::asciiText (g_uri_get_path (soup_server_message_get_uri (message)));
        // Without a Host header the host is empty, which isOwnHost rejects, so judge answers 403.
        const auto host = hostBytes != nullptr ? StageShareRules::asciiText (hostBytes) : juce::String();

        // Bytes no request of the stage page carries go no further.
        if (! method || ! path || ! host)
        {
            soup_server_message_set_status (message, 400, nullptr);
            return;
        }

        StageShareRules::Request request;
        request.method = *method;
        request.path = *path;
        request.host = *host;

        // The request line counted as method, path and 12 bytes for two spaces, "HTTP/1.1" and
        // CRLF; each header adds name, value and 4 for ": " and CRLF. "GET /s/abc/ws" counts 3 + 9
        // + 12 = 24 before its headers; more than maxHeaderBytes gets 431.
        juce::int64 headerBytes = request.method.getNumBytesAsUTF8() + request.path.getNumBytesAsUTF8() + 12;
        soup_message_headers_foreach (
            headers,
            [] (const char* name, const char* value, gpointer total)
            { *static_cast<juce::int64*> (total) += (juce::int64) (strlen (name) + strlen (value) + 4); },
            &headerBytes);
        request.headerBytes = headerBytes;
        // Either sign of a body is enough for judge to answer 413.
        request.hasBody = soup_message_headers_get_encoding (headers) == SOUP_ENCODING_CHUNKED
            || soup_message_headers_get_content_length (headers) > 0;

        if (const auto* upgrade = soup_message_headers_get_one (headers, "Upgrade"))
            request.asksWebSocket = juce::String::fromUTF8 (upgrade).equalsIgnoreCase ("websocket");

        juce::String currentCode;
        HostNames hostNames;

        {
            // Copied under the lock, since setCode and start change them on the message thread.
            const juce::ScopedLock sl (lock);
            currentCode = code;
            hostNames = ownHosts;
        }

        // This machine's names and addresses as they are now: a Wi-Fi lease may have changed them.
        auto verdict = StageShareRules::judge (request, currentCode,
            hostNames != nullptr ? hostNames() : juce::StringArray(), port, siteFiles);

        // These go on every answer, error or WebSocket upgrade included.
        auto* response = soup_server_message_get_response_headers (message);
        soup_message_headers_replace (response, "Referrer-Policy", "no-referrer"); // the code stays on the stage
        soup_message_headers_replace (response, "X-Content-Type-Options", "nosniff");
        soup_message_headers_replace (response, "Cache-Control", "no-store");

        // The WebSocket's handler takes over the upgrade when no status is set here.
        if (verdict.webSocket)
            return;

        if (verdict.status == 200)
        {
            // A file the site lists but the source cannot give is answered 404.
            if (const auto file = fileSource (verdict.file))
            {
                soup_message_headers_replace (response, "Content-Security-Policy",
                    "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
                soup_server_message_set_status (message, 200, nullptr);
                // SOUP_MEMORY_COPY makes libsoup copy the bytes, so file may go once this returns.
                soup_server_message_set_response (message, file->mimeType.toRawUTF8(), SOUP_MEMORY_COPY,
                    static_cast<const char*> (file->bytes.getData()), file->bytes.getSize());
                return;
            }

            verdict.status = 404;
        }

        soup_server_message_set_status (message, (guint) verdict.status, nullptr);
    }

    // Reached only when answer left the upgrade without a status.
    static void handleWebSocket (SoupServer*, SoupServerMessage* message, const char*,
        SoupWebsocketConnection* connection, gpointer self)
    {
        auto& impl = *static_cast<Impl*> (self);
        auto* entry = impl.idleOf (message);

        // The idle timer stops, so an open WebSocket is not shut down idleSeconds later; its entry
        // stays until the connection is finalized.
        if (entry != nullptr)
            stopTimer (*entry);

        // Without an entry the browser gets no socket, and the socket options in
        // StageShareBrowsers::add are skipped.
        impl.browsers.add (connection, entry != nullptr ? entry->socket : nullptr);
    }

    const juce::StringArray siteFiles;
    const FileSource fileSource;

    // Shared between the message thread (start, setCode) and the server's thread (answer).
    juce::CriticalSection lock; // code, ownHosts
    juce::String code;
    HostNames ownHosts;

    // Written by start before the thread begins, read on the server's thread for listening and the
    // Host check.
    int port = 0;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::atomic<bool> listening { false };

    // The server's thread only.
    SoupServer* server = nullptr;
    GSocketService* service = nullptr;
    std::vector<Idle> idle;
};

//==============================================================================
StageShareServer::StageShareServer (juce::StringArray stagePageFiles, FileSource files)
    : impl (std::make_unique<Impl> (std::move (stagePageFiles), std::move (files)))
{}

StageShareServer::~StageShareServer() = default;

juce::Result StageShareServer::start (int port, const juce::String& code, HostNames ownHosts)
{
    return impl->start (port, code, std::move (ownHosts));
}

void StageShareServer::stop()
{
    impl->stop();
}

bool StageShareServer::isListening() const noexcept
{
    return impl->isListening();
}

void StageShareServer::setCode (const juce::String& code)
{
    impl->setCode (code);
}

void StageShareServer::publish (const juce::String& stateJson)
{
    impl->publish (stateJson);
}

void StageShareServer::setStaleIn (std::optional<juce::uint32> ms)
{
    // The moment is kept in StageShareBrowsers, which the server's thread watches while browsers
    // are open.
    impl->browsers.setStaleIn (ms);
}

void StageShareServer::setOnStale (std::function<void()> onStale)
{
    impl->browsers.onStale = std::move (onStale);
}

int StageShareServer::webSocketCount() const
{
    return impl->webSocketCount();
}

int StageShareServer::connectionCount() const
{
    // Every accepted connection whose object still exists, WebSockets included; connections
    // refused at the cap are never counted.
    return impl->connections.load();
}
