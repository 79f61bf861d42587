#pragma once

#include <juce_core/juce_core.h>

#include <libsoup/soup.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/**
    The browsers on the stage page's WebSocket, and the one state they are all owed: each gets
    the latest state only, never a queue. A browser whose socket still holds more than
    slowSocketBytes unsent is skipped and tried again every retryMs while someone is slow; one
    that stays slow for slowForMs (a phone that left the stage without closing) is closed, so
    that its socket's memory is given back.

    Without a change, each browser is sent the latest state again every heartbeatMs, so that a
    phone notices a laptop that left the network. publish is called on the message thread; everything else on the server's thread, whose
    GLib main context is attached while the server runs.
*/
class StageShareBrowsers
{
public:
    StageShareBrowsers() = default;
    ~StageShareBrowsers();

    /** The server's main context from now on (nullptr: the server stopped; states are kept). */
    void attach (GMainContext* context);

    /** Keeps the state as the latest and hands it to the server's thread (once for however many
        states arrive before that thread runs). */
    void publish (const juce::String& stateJson);

    /** When the state goes stale without a change of its own (a playing transport stands still
        once its records stop), in ms from now; nothing: never. Kept without waking the server's
        thread: that thread, awake for the states anyway, watches the moment while browsers are
        open and calls onStale when it passes. Message thread. */
    void setStaleIn (std::optional<juce::uint32> ms);

    /** Called on the server's thread when the moment of setStaleIn has passed (and when a browser
        opens after it passed): the owner works the state out again. */
    std::function<void()> onStale;

    /** A browser that opened the WebSocket: it is sent the latest state at once. */
    void add (SoupWebsocketConnection* connection, GSocket* socket);

    /** Closes every browser (a new link, or the server stopping). */
    void closeAll();

    /** Sends the latest state to every browser that has not had it and has room for it. */
    void sendLatest();

    int count() const noexcept { return browserCount.load(); }

    /** Unsent bytes in a connection's socket above which it counts as slow. */
    static constexpr int slowSocketBytes = 16 * 1024;
    static constexpr int retryMs = 250;
    static constexpr int slowForMs = 15000;

    /** While nothing changes, each browser is sent the latest state again this often: a phone
        that hears nothing for longer knows it lost the laptop (its socket may look open for
        minutes after the laptop left the network). */
    static constexpr int heartbeatMs = 5000;

    /** How long sent bytes may stay unacknowledged before the kernel gives the connection up. */
    static constexpr int vanishedAfterMs = 20000;

private:
    struct Browser
    {
        SoupWebsocketConnection* connection = nullptr;
        int fd = -1;
        juce::uint64 sentVersion = 0;
        juce::uint32 slowSinceMs = 0; // 0 while it keeps up
        juce::uint32 sentAtMs = 0;
    };

    static void closed (SoupWebsocketConnection* connection, gpointer self);
    static int unsentBytes (int fd);
    void forget (SoupWebsocketConnection* connection, bool close);
    void retryLater();
    void watchStaleness();
    static gboolean staleSourceFired (gpointer self);
    void beatWhileSomeoneListens();
    void send (Browser& browser, const std::string& state, juce::uint64 version, juce::uint32 now);

    juce::CriticalSection lock; // latestState, stateVersion
    std::string latestState;
    juce::uint64 stateVersion = 0;
    gint64 staleAtUs = -1;           // g_get_monotonic_time() at which the state goes stale; -1: never
    GMainContext* context = nullptr; // set on the message thread while the server's thread is not running
    std::atomic<bool> flushScheduled { false };
    std::atomic<int> browserCount { 0 };

    // The server's thread only.
    std::vector<Browser> browsers;
    GSource* retry = nullptr;
    GSource* heartbeat = nullptr;
    GSource* staleness = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StageShareBrowsers)
};
