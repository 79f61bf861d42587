/*
 * Reads the desktop from the X server and asks for full screen, through Xlib connections that last
 * one call. read collects the screen size, the resource text and the first desktop's work area.
 * requestFullScreen sends the window manager a state request for a window. Each call opens and
 * closes its own display, so the calls share no state.
 */
#include "app/DesktopX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

DesktopX11::Info DesktopX11::read()
{
    Info info;
    auto* display = XOpenDisplay (nullptr);

    // Without an X display the result keeps its defaults: no resources, empty rectangles and no
    // window manager area.
    if (display == nullptr)
        return info;

    const auto screen = DefaultScreen (display);
    const auto root = RootWindow (display, screen);
    info.screen = { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
    info.workArea = info.screen;

    if (const auto* resources = XResourceManagerString (display))
        info.resources = juce::String::fromUTF8 (resources);

    // The first desktop's work area: x, y, width, height.
    const auto workAreaAtom = XInternAtom (display, "_NET_WORKAREA", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    // With only_if_exists True the atom is None when no window manager has published a work area.
    // The request asks for 4 longs from offset 0, which is the first desktop only.
    if (workAreaAtom != None
        && XGetWindowProperty (display, root, workAreaAtom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
               &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32 && count >= 4)
        {
            // Format 32 comes as longs, whatever their size.
            const auto* values = reinterpret_cast<const long*> (data);
            const juce::Rectangle<int> area { (int) values[0], (int) values[1], (int) values[2], (int) values[3] };
            const auto onScreen = area.getIntersection (info.screen);

            // A work area lying wholly off the screen is ignored, and the whole screen stays the
            // work area.
            if (! onScreen.isEmpty())
            {
                info.workArea = onScreen;
                info.hasWindowManagerArea = true;
            }
        }

        XFree (data);
    }

    XCloseDisplay (display);
    return info;
}

void DesktopX11::requestFullScreen (unsigned long window, bool fullScreen)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = (long) XInternAtom (display, "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[3] = 1; // a normal application asks

    // Window managers take state requests sent to the root window with these substructure masks;
    // XSync makes sure the message has left before the connection closes.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
}
