#include "share/StageShareBrowsers.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace
{
// A source that fires at its ready time and at no other: GLib's timeouts cannot be moved.
GSourceFuncs staleSourceFuncs { nullptr, nullptr,
    [] (GSource*, GSourceFunc callback, gpointer data) -> gboolean { return callback (data); }, nullptr, nullptr,
    nullptr };
} // namespace

StageShareBrowsers::~StageShareBrowsers()
{
    jassert (browsers.empty() && retry == nullptr && heartbeat == nullptr && staleness == nullptr);
}

void StageShareBrowsers::attach (GMainContext* newContext)
{
    context = newContext;
    flushScheduled = false;
}

void StageShareBrowsers::publish (const juce::String& stateJson)
{
    {
        const juce::ScopedLock sl (lock);
        latestState = stateJson.toStdString();
        ++stateVersion;
    }

    // One hand-over at most: a state published while the last is still on its way to the
    // server's thread goes with it. That thread wakes once per state, however many browsers,
    // and not at all without one (a browser that opens is sent the latest state then).
    if (context != nullptr && browserCount.load() > 0 && ! flushScheduled.exchange (true))
        g_main_context_invoke (
            context,
            [] (gpointer self) -> gboolean
            {
                static_cast<StageShareBrowsers*> (self)->flushScheduled = false;
                static_cast<StageShareBrowsers*> (self)->sendLatest();
                return G_SOURCE_REMOVE;
            },
            this);
}

void StageShareBrowsers::add (SoupWebsocketConnection* connection, GSocket* socket)
{
    const auto fd = socket != nullptr ? g_socket_get_fd (socket) : -1;

    // The browser only listens: what it sends is dropped unread, and a large message ends its
    // connection.
    soup_websocket_connection_set_max_incoming_payload_size (connection, 1024);

    // A browser says nothing, so the idle time-out of requests no longer applies, and no pings
    // are sent (a timer each, fifty wake-ups for fifty phones). A phone that vanished is found
    // by the kernel instead: the heartbeat's state stays unacknowledged, and after
    // vanishedAfterMs its connection fails and closes.
    soup_websocket_connection_set_keepalive_interval (connection, 0);

    if (socket != nullptr)
        g_socket_set_timeout (socket, 0);

    if (fd >= 0)
    {
        const unsigned int vanished = vanishedAfterMs;
        setsockopt (fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &vanished, sizeof (vanished));
    }

    g_signal_connect (connection, "closed", G_CALLBACK (closed), this);

    browsers.push_back ({ static_cast<SoupWebsocketConnection*> (g_object_ref (connection)), fd, 0, 0, 0 });
    browserCount = (int) browsers.size();
    sendLatest();
    beatWhileSomeoneListens();
    watchStaleness();
}

void StageShareBrowsers::closeAll()
{
    while (! browsers.empty())
        forget (browsers.back().connection, true);

    for (auto** source : { &retry, &heartbeat, &staleness })
    {
        if (*source != nullptr)
        {
            g_source_destroy (*source);
            g_source_unref (*source);
            *source = nullptr;
        }
    }
}

void StageShareBrowsers::closed (SoupWebsocketConnection* connection, gpointer self)
{
    static_cast<StageShareBrowsers*> (self)->forget (connection, false);
}

void StageShareBrowsers::forget (SoupWebsocketConnection* connection, bool close)
{
    for (auto it = browsers.begin(); it != browsers.end(); ++it)
    {
        if (it->connection != connection)
            continue;

        g_signal_handlers_disconnect_by_data (connection, this);

        if (close && soup_websocket_connection_get_state (connection) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close (connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);

        g_object_unref (connection);
        browsers.erase (it);
        break;
    }

    browserCount = (int) browsers.size();
}

int StageShareBrowsers::unsentBytes (int fd)
{
    // A phone that does not read keeps them in its connection's send queue.
    int queued = 0;
    return fd >= 0 && ioctl (fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

void StageShareBrowsers::sendLatest()
{
    std::string state;
    juce::uint64 version = 0;

    {
        const juce::ScopedLock sl (lock);
        state = latestState;
        version = stateVersion;
    }

    if (version == 0)
        return;

    const auto now = juce::jmax (1u, juce::Time::getMillisecondCounter());
    auto someoneSlow = false;
    juce::Array<SoupWebsocketConnection*> gone;

    for (auto& browser : browsers)
    {
        if (browser.sentVersion == version)
            continue;

        if (unsentBytes (browser.fd) > slowSocketBytes)
        {
            if (browser.slowSinceMs == 0)
                browser.slowSinceMs = now;
            else if (now - browser.slowSinceMs > (juce::uint32) slowForMs)
                gone.add (browser.connection);

            someoneSlow = true;
            continue;
        }

        send (browser, state, version, now);
    }

    for (auto* connection : gone)
        forget (connection, true);

    watchStaleness();

    // A slow phone gets the state that is latest once its socket has room; the others do not
    // wait for it.
    if (someoneSlow)
        retryLater();
}

void StageShareBrowsers::retryLater()
{
    if (retry != nullptr || context == nullptr)
        return;

    retry = g_timeout_source_new (retryMs);
    g_source_set_callback (
        retry,
        [] (gpointer self) -> gboolean
        {
            auto& owner = *static_cast<StageShareBrowsers*> (self);
            g_source_unref (owner.retry);
            owner.retry = nullptr;
            owner.sendLatest();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach (retry, context);
}

void StageShareBrowsers::send (Browser& browser, const std::string& state, juce::uint64 version, juce::uint32 now)
{
    soup_websocket_connection_send_text (browser.connection, state.c_str());
    browser.sentVersion = version;
    browser.sentAtMs = now;
    browser.slowSinceMs = 0;
}

void StageShareBrowsers::beatWhileSomeoneListens()
{
    if (heartbeat != nullptr || context == nullptr)
        return;

    // One wake-up of the server's thread every heartbeatMs while browsers are open, none without.
    heartbeat = g_timeout_source_new (heartbeatMs);
    g_source_set_callback (
        heartbeat,
        [] (gpointer self) -> gboolean
        {
            auto& owner = *static_cast<StageShareBrowsers*> (self);

            if (owner.browsers.empty())
            {
                g_source_unref (owner.heartbeat);
                owner.heartbeat = nullptr;
                return G_SOURCE_REMOVE;
            }

            std::string state;
            juce::uint64 version = 0;

            {
                const juce::ScopedLock sl (owner.lock);
                state = owner.latestState;
                version = owner.stateVersion;
            }

            const auto now = juce::jmax (1u, juce::Time::getMillisecondCounter());

            for (auto& browser : owner.browsers)
                if (version != 0 && browser.sentVersion == version
                    && now - browser.sentAtMs >= (juce::uint32) heartbeatMs / 2
                    && unsentBytes (browser.fd) <= slowSocketBytes)
                    owner.send (browser, state, version, now);

            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach (heartbeat, context);
}

void StageShareBrowsers::setStaleIn (std::optional<juce::uint32> ms)
{
    const juce::ScopedLock sl (lock);
    staleAtUs = ms.has_value() ? g_get_monotonic_time() + (gint64) *ms * 1000 : -1;
}

void StageShareBrowsers::watchStaleness()
{
    if (context == nullptr)
        return;

    gint64 at = -1;

    {
        const juce::ScopedLock sl (lock);
        at = staleAtUs;
    }

    if (browsers.empty() || at < 0)
    {
        if (staleness != nullptr)
            g_source_set_ready_time (staleness, -1);

        return;
    }

    if (at <= g_get_monotonic_time())
    {
        // Passed while no browser watched (or just now): worked out again before it is trusted.
        {
            const juce::ScopedLock sl (lock);
            staleAtUs = -1;
        }

        if (onStale != nullptr)
            onStale();

        return;
    }

    if (staleness == nullptr)
    {
        staleness = g_source_new (&staleSourceFuncs, sizeof (GSource));
        g_source_set_callback (staleness, staleSourceFired, this, nullptr);
        g_source_attach (staleness, context);
    }

    // Moved within the wake-up the state's hand-over made: no wake-up of its own.
    g_source_set_ready_time (staleness, at);
}

gboolean StageShareBrowsers::staleSourceFired (gpointer self)
{
    auto& owner = *static_cast<StageShareBrowsers*> (self);
    g_source_set_ready_time (owner.staleness, -1);

    // The moment may have moved on since it was armed (records that changed nothing to send).
    owner.watchStaleness();
    return G_SOURCE_CONTINUE;
}
