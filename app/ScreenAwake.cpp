/*
 * Keeps the screen awake two ways at once: an X display connection with the screen-saver extension
 * suspended, and an inhibit on the desktop's session bus. hold and release flip one flag, so
 * repeated calls do nothing. The X calls run on the calling thread. The bus calls are queued as
 * jobs for a worker thread, which runs them in order, alone owns the bus connection and cookie,
 * and empties the queue before it exits.
 */
#include "app/ScreenAwake.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

//==============================================================================
/** The desktop's screen-saver service on the session bus, called on a thread of its own. */
class ScreenAwake::SessionBus
{
public:
    // The worker starts in the initialiser list. This works because the members it uses are
    // declared before worker and so are built first.
    SessionBus() : worker ([this] { run(); }) {}

    ~SessionBus()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            // stopping is set under the lock so the worker's wait predicate cannot miss it. Jobs
            // still queued, such as the unInhibit from release, run before the thread ends.
            stopping = true;
        }

        wake.notify_one();
        worker.join();
    }

    void inhibit()
    {
        post (
            [this]
            {
                // A second inhibit while a connection is open does nothing.
                if (connection != nullptr)
                    return;

                const auto address = busAddress();

                if (address.isEmpty())
                    return;

                GError* error = nullptr;
                connection = g_dbus_connection_new_for_address_sync (address.toRawUTF8(),
                    (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                        | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &error);
                g_clear_error (&error);

                if (connection == nullptr)
                    return;

                // The inhibition lasts while this connection does: it is kept open until release.
                if (auto* reply =
                        call ("Inhibit", g_variant_new ("(ss)", "QUENTARO Remote", "A show is running"), "(u)"))
                {
                    g_variant_get (reply, "(u)", &cookie);
                    // Only a reply sets inhibited. If the call fails, the connection stays open,
                    // and unInhibit closes it later.
                    inhibited = true;
                    g_variant_unref (reply);
                }
            });
    }

    void unInhibit()
    {
        post (
            [this]
            {
                if (connection == nullptr)
                    return;

                if (inhibited)
                    if (auto* reply = call ("UnInhibit", g_variant_new ("(u)", cookie), nullptr))
                        g_variant_unref (reply);

                // The connection is closed even when no cookie was obtained, so the next inhibit
                // opens a fresh one.
                inhibited = false;
                g_object_unref (connection);
                connection = nullptr;
            });
    }

private:
    /** The session bus the desktop runs: its address in the environment, or the socket in the
        user's run-time folder; none otherwise (no bus is ever started for this). */
    static juce::String busAddress()
    {
        const auto address = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});

        if (address.isNotEmpty())
            return address;

        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        const auto socket = juce::File (runtime).getChildFile ("bus");

        // Both the folder variable and the socket must be present, or no address is returned.
        if (runtime.isNotEmpty() && socket.exists())
            return "unix:path=" + socket.getFullPathName();

        return {};
    }

    GVariant* call (const char* method, GVariant* arguments, const char* replyType)
    {
        GError* error = nullptr;
        auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.ScreenSaver",
            "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", method, arguments,
            replyType != nullptr ? G_VARIANT_TYPE (replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
            &error);
        g_clear_error (&error);
        return reply;
    }

    void post (std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            jobs.push_back (std::move (job));
        }

        wake.notify_one();
    }

    /** The bus thread: the jobs in order; at the end, what is still queued (a release) too. */
    void run()
    {
        for (;;)
        {
            std::function<void()> job;

            {
                std::unique_lock<std::mutex> guard (lock);
                // Wakes on stop or on a job. When stopping, it returns only once the queue is
                // empty, so every posted job runs.
                wake.wait (guard, [this] { return stopping || ! jobs.empty(); });

                if (jobs.empty())
                    return;

                job = std::move (jobs.front());
                jobs.pop_front();
            }

            job();
        }
    }

    static constexpr int callTimeoutMs = 2000;

    // The bus thread's own.
    GDBusConnection* connection = nullptr;
    guint32 cookie = 0;
    bool inhibited = false;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;
};

//==============================================================================
ScreenAwake::ScreenAwake() : bus (std::make_unique<SessionBus>()) {}

ScreenAwake::~ScreenAwake()
{
    release();
}

void ScreenAwake::hold()
{
    // std::exchange sets held and returns the old value, so a second hold returns early.
    if (std::exchange (held, true))
        return;

    int eventBase = 0, errorBase = 0;
    display = XOpenDisplay (nullptr);

    // Without the extension the display still stays open; release checks for the extension again
    // before undoing the suspension.
    if (display != nullptr && XScreenSaverQueryExtension (display, &eventBase, &errorBase))
    {
        XScreenSaverSuspend (display, True);
        XFlush (display);
    }

    bus->inhibit();
}

void ScreenAwake::release()
{
    if (! std::exchange (held, false))
        return;

    if (display != nullptr)
    {
        int eventBase = 0, errorBase = 0;

        if (XScreenSaverQueryExtension (display, &eventBase, &errorBase))
            XScreenSaverSuspend (display, False);

        // The display is closed whether or not the extension answered.
        XCloseDisplay (display);
        display = nullptr;
    }

    // Queued behind any inhibit still pending, so the worker undoes it in order.
    bus->unInhibit();
}
