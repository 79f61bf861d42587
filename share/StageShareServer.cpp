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

        std::promise<juce::String> started;
        auto failure = started.get_future();
        thread = std::thread ([this, &started] { run (started); });
        const auto error = failure.get();

        if (error.isNotEmpty())
        {
            stop();
            return juce::Result::fail (error);
        }

        return juce::Result::ok();
    }

    void stop()
    {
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
        thread.join();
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

    int webSocketCount() const noexcept { return browsers.count(); }

    std::atomic<int> connections { 0 };

private:
    //==============================================================================
    // The server's thread from here on.
    void run (std::promise<juce::String>& started)
    {
        g_main_context_push_thread_default (context);
        const auto error = open();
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
        soup_server_add_websocket_handler (server, nullptr, nullptr, nullptr, handleWebSocket, this, nullptr);

        // Connections are accepted here, so that their number and idle time are bounded.
        service = g_socket_service_new();
        GError* error = nullptr;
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
        listening = true;
        return {};
    }

    void closeEverything()
    {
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
    }

    static gboolean acceptConnection (GSocketService*, GSocketConnection* connection, GObject*, gpointer self)
    {
        auto& impl = *static_cast<Impl*> (self);

        if (impl.connections.load() >= StageShareRules::maxConnections)
        {
            g_io_stream_close (G_IO_STREAM (connection), nullptr, nullptr);
            return TRUE;
        }

        // A connection that says nothing for idleSeconds is closed (an open WebSocket answers
        // the server's pings, so it stays).
        auto* socket = g_socket_connection_get_socket (connection);
        g_socket_set_timeout (socket, (guint) idleSeconds);

        ++impl.connections;
        g_object_weak_ref (
            G_OBJECT (connection), [] (gpointer data, GObject*) { --static_cast<Impl*> (data)->connections; }, self);

        GError* error = nullptr;
        auto* local = g_socket_get_local_address (socket, nullptr);
        auto* remote = g_socket_get_remote_address (socket, nullptr);

        if (! soup_server_accept_iostream (impl.server, G_IO_STREAM (connection), local, remote, &error))
            g_clear_error (&error);

        g_clear_object (&local);
        g_clear_object (&remote);
        return TRUE;
    }

    static void handleRequest (SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self)
    {
        static_cast<Impl*> (self)->answer (message);
    }

    void answer (SoupServerMessage* message)
    {
        auto* headers = soup_server_message_get_request_headers (message);
        StageShareRules::Request request;
        request.method = juce::String::fromUTF8 (soup_server_message_get_method (message));
        request.path = juce::String::fromUTF8 (g_uri_get_path (soup_server_message_get_uri (message)));

        if (const auto* host = soup_message_headers_get_one (headers, "Host"))
            request.host = juce::String::fromUTF8 (host);

        juce::int64 headerBytes = request.method.getNumBytesAsUTF8() + request.path.getNumBytesAsUTF8() + 12;
        soup_message_headers_foreach (
            headers,
            [] (const char* name, const char* value, gpointer total)
            { *static_cast<juce::int64*> (total) += (juce::int64) (strlen (name) + strlen (value) + 4); },
            &headerBytes);
        request.headerBytes = headerBytes;
        request.hasBody = soup_message_headers_get_encoding (headers) == SOUP_ENCODING_CHUNKED
            || soup_message_headers_get_content_length (headers) > 0;

        if (const auto* upgrade = soup_message_headers_get_one (headers, "Upgrade"))
            request.asksWebSocket = juce::String::fromUTF8 (upgrade).equalsIgnoreCase ("websocket");

        juce::String currentCode;
        HostNames hostNames;

        {
            const juce::ScopedLock sl (lock);
            currentCode = code;
            hostNames = ownHosts;
        }

        // This machine's names and addresses as they are now: a Wi-Fi lease may have changed them.
        auto verdict = StageShareRules::judge (request, currentCode,
            hostNames != nullptr ? hostNames() : juce::StringArray(), port, siteFiles);

        auto* response = soup_server_message_get_response_headers (message);
        soup_message_headers_replace (response, "Referrer-Policy", "no-referrer"); // the code stays on the stage
        soup_message_headers_replace (response, "X-Content-Type-Options", "nosniff");
        soup_message_headers_replace (response, "Cache-Control", "no-store");

        // The WebSocket's handler takes over the upgrade when no status is set here.
        if (verdict.webSocket)
            return;

        if (verdict.status == 200)
        {
            if (const auto file = fileSource (verdict.file))
            {
                soup_message_headers_replace (response, "Content-Security-Policy",
                    "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
                soup_server_message_set_status (message, 200, nullptr);
                soup_server_message_set_response (message, file->mimeType.toRawUTF8(), SOUP_MEMORY_COPY,
                    static_cast<const char*> (file->bytes.getData()), file->bytes.getSize());
                return;
            }

            verdict.status = 404;
        }

        soup_server_message_set_status (message, (guint) verdict.status, nullptr);
    }

    static void handleWebSocket (SoupServer*, SoupServerMessage* message, const char*,
        SoupWebsocketConnection* connection, gpointer self)
    {
        auto* socket = soup_server_message_get_socket (message);
        static_cast<Impl*> (self)->browsers.add (connection, socket != nullptr ? g_socket_get_fd (socket) : -1);
    }

    const juce::StringArray siteFiles;
    const FileSource fileSource;

    juce::CriticalSection lock; // code, ownHosts
    juce::String code;
    HostNames ownHosts;

    int port = 0;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::atomic<bool> listening { false };
    StageShareBrowsers browsers;

    // The server's thread only.
    SoupServer* server = nullptr;
    GSocketService* service = nullptr;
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

int StageShareServer::webSocketCount() const
{
    return impl->webSocketCount();
}

int StageShareServer::connectionCount() const
{
    return impl->connections.load();
}
