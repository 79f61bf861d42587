// A stand-in for a desktop's screen-saver service on a private session bus, for the tests: it
// owns org.freedesktop.ScreenSaver, answers Inhibit with a new cookie and UnInhibit, and prints
// each call as one line ("Inhibit <application> | <reason> -> <cookie>", "UnInhibit <cookie>")
// and "ready" once it owns its name. Runs until its standard input closes or it is killed.
//
//   quentaro-screensaver-recorder BUS_ADDRESS

#include <gio/gio.h>

#include <cstdio>

namespace
{
const char* const introspection = "<node><interface name='org.freedesktop.ScreenSaver'>"
                                  "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                                  "<arg type='u' direction='out'/></method>"
                                  "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
                                  "</interface></node>";

guint32 lastCookie = 0;

void onCall (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* arguments,
    GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0 (method, "Inhibit") == 0)
    {
        const gchar *application = nullptr, *reason = nullptr;
        g_variant_get (arguments, "(&s&s)", &application, &reason);
        std::printf ("Inhibit %s | %s -> %u\n", application, reason, ++lastCookie);
        std::fflush (stdout);
        g_dbus_method_invocation_return_value (invocation, g_variant_new ("(u)", lastCookie));
        return;
    }

    guint32 cookie = 0;
    g_variant_get (arguments, "(u)", &cookie);
    std::printf ("UnInhibit %u\n", cookie);
    std::fflush (stdout);
    g_dbus_method_invocation_return_value (invocation, nullptr);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
        return 2;

    GError* error = nullptr;
    auto* connection = g_dbus_connection_new_for_address_sync (argv[1],
        (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);

    if (connection == nullptr)
        return 1;

    auto* node = g_dbus_node_info_new_for_xml (introspection, &error);
    const GDBusInterfaceVTable table { onCall, nullptr, nullptr, {} };
    g_dbus_connection_register_object (connection, "/org/freedesktop/ScreenSaver", node->interfaces[0], &table, nullptr,
        nullptr, &error);

    auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "RequestName", g_variant_new ("(su)", "org.freedesktop.ScreenSaver", 4u),
        G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);

    if (reply == nullptr)
        return 1;

    g_variant_unref (reply);
    std::printf ("ready\n");
    std::fflush (stdout);

    // Ends with its standard input: the test that started it goes, so does it.
    auto* loop = g_main_loop_new (nullptr, FALSE);
    auto* input = g_io_channel_unix_new (0);
    g_io_add_watch (
        input, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR),
        [] (GIOChannel*, GIOCondition, gpointer data) -> gboolean
        {
            g_main_loop_quit (static_cast<GMainLoop*> (data));
            return FALSE;
        },
        loop);
    g_main_loop_run (loop);
    return 0;
}
