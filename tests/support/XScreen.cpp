/*
 * Answers tests' questions about the X server and the processes under test: one display
 * connection, opened by the constructor, serves the window queries (finding a process's titled
 * top-level, walking window trees for viewable windows and their root rectangles), screen capture,
 * the screen-saver and focus checks and the close request. Apart from screenBounds, the instance
 * methods hand the display to Xlib unchecked, so they need isOpen. The static members never touch
 * the display: input goes through xdotool or setxkbmap child processes, and process trees and
 * liveness come from /proc.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace
{
juce::String windowName (Display* display, Window window)
{
    // Tries _NET_WM_NAME first, then WM_NAME, both asked for as UTF8_STRING; the first non-empty
    // text wins and an empty string means neither gave one.
    juce::String name;
    auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    auto netName = XInternAtom (display, "_NET_WM_NAME", False);

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    // The framework writes the title as UTF-8 into WM_NAME; other toolkits use _NET_WM_NAME.
    for (auto property : { netName, (Atom) XA_WM_NAME })
    {
        if (XGetWindowProperty (display, window, property, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            // The property is read with format 8, so count is the byte length and the text needs
            // no terminator.
            name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
            XFree (data);
            // Cleared so the next property's check cannot see this freed buffer.
            data = nullptr;
        }

        if (name.isNotEmpty())
            break;
    }

    return name;
}

long windowPid (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Stays -1 when the window has no _NET_WM_PID, a value no real process id matches.
    long pid = -1;

    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
            &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // Xlib hands back 32-bit properties as longs in memory, hence the read through unsigned
        // long.
        if (count == 1)
            pid = (long) *reinterpret_cast<unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

std::vector<Window> childrenOf (Display* display, Window window)
{
    std::vector<Window> result;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // A zero result means the query failed, for instance because the window has gone; the list is
    // then left empty.
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }

    return result;
}

/** The viewable, drawing windows at and below a window, with their root rectangles. */
void collectViewable (Display* display, Window window, std::vector<XScreen::Placed>& found)
{
    for (auto child : childrenOf (display, window))
    {
        XWindowAttributes attributes {};

        // A window that is unmapped or gone is skipped together with its whole subtree, since the
        // recursion below is never reached.
        if (XGetWindowAttributes (display, child, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        // An input-only window is not recorded, but its children are still searched.
        if (attributes.c_class != InputOnly)
        {
            int x = 0, y = 0;
            Window ignored = 0;
            // The child's origin in root coordinates, so the rectangle matches what capture reads.
            XTranslateCoordinates (display, child, DefaultRootWindow (display), 0, 0, &x, &y, &ignored);
            found.push_back ({ (unsigned long) child, { x, y, attributes.width, attributes.height } });
        }

        collectViewable (display, child, found);
    }
}

bool runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    // False if the tool cannot start, runs past 10 seconds or exits with a non-zero code.
    return tool.start (arguments) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}

/** Field 3 (state) and field 4 (parent) of /proc/PID/stat; the name in field 2 may hold blanks. */
bool readStat (pid_t pid, char& state, pid_t& parent)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;

    if (! std::getline (file, text))
        return false;

    // The last ')' closes the name even when the name itself holds ')' or blanks: for "42 (a) b) S
    // 1 …" the rest " S 1" gives state 'S' and parent 1.
    const auto close = text.rfind (')');

    if (close == std::string::npos)
        return false;

    std::istringstream rest (text.substr (close + 1));
    return static_cast<bool> (rest >> state >> parent);
}
} // namespace

XScreen::XScreen()
{
    // Windows come and go while the program runs (the web engine's among them): a query about
    // one that has just gone must not end the test the way Xlib's default handler would.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    // The handler is installed first, so it already covers errors raised while opening the display
    // and in the XSync below.
    display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // On a desktop the window manager has created the window-protocol atoms before any program
    // starts; the framework only uses them when they already exist.
    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);

    // Makes sure the atoms exist on the server before this returns and the program under test
    // starts.
    XSync (display, False);
}

XScreen::~XScreen()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

std::vector<unsigned long> XScreen::topLevels (pid_t pid, const juce::String& title)
{
    std::vector<unsigned long> found;

    // Only the root's direct children are checked, so the window itself must carry both the
    // process's _NET_WM_PID and exactly this title.
    for (auto child : childrenOf (display, DefaultRootWindow (display)))
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state == IsViewable
            && windowPid (display, child) == (long) pid && windowName (display, child) == title)
            found.push_back (child);
    }

    return found;
}

juce::Rectangle<int> XScreen::screenBounds()
{
    if (display == nullptr)
        return {};

    const auto screen = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

juce::Rectangle<int> XScreen::rootBounds (unsigned long window)
{
    XWindowAttributes attributes {};

    // A zero id or a window the server no longer knows gives an empty rectangle.
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window ignored = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &ignored);
    return { x, y, attributes.width, attributes.height };
}

std::vector<XScreen::Placed> XScreen::viewableWindowsOf (unsigned long topLevel, const std::vector<pid_t>& processes)
{
    std::vector<Placed> found;
    // The top-level's own subtree first; the top-level itself is never added, because
    // collectViewable only records its children.
    collectViewable (display, topLevel, found);

    for (auto child : childrenOf (display, DefaultRootWindow (display)))
    {
        if (child == topLevel)
            continue;

        const auto owner = windowPid (display, child);

        // Windows without _NET_WM_PID (owner -1) or owned by processes outside the list are passed
        // over along with their subtrees.
        if (std::find (processes.begin(), processes.end(), (pid_t) owner) == processes.end())
            continue;

        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.c_class != InputOnly)
            found.push_back ({ (unsigned long) child, rootBounds (child) });

        collectViewable (display, child, found);
    }

    return found;
}

juce::Image XScreen::capture (juce::Rectangle<int> area)
{
    // At least 1×1 so that an empty area still yields an image, cleared to black when the server
    // returns nothing.
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
        (unsigned int) image.getWidth(), (unsigned int) image.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return image;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) (XGetPixel (shot, x, y) | 0xff000000)));

    XDestroyImage (shot);
    return image;
}

bool XScreen::screenSaverOn()
{
    auto* info = XScreenSaverAllocInfo();
    // Off when the extension's info cannot be allocated or the query fails.
    const auto on = info != nullptr && XScreenSaverQueryInfo (display, DefaultRootWindow (display), info) != 0
        && info->state == ScreenSaverOn;
    XFree (info);
    return on;
}

bool XScreen::hasInputFocus (unsigned long topLevel)
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focused, &revertTo);

    // Climbs from the focused window through its parents, so focus on any window nested inside the
    // top-level counts; None, PointerRoot and the root end the climb with false.
    for (auto w = focused; w != 0 && w != PointerRoot && w != DefaultRootWindow (display);)
    {
        if (w == topLevel)
            return true;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        w = parent;
    }

    return false;
}

void XScreen::askToClose (unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The same message a window manager sends: WM_PROTOCOLS carrying WM_DELETE_WINDOW and a time.
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    // Flushes the request to the server before returning, so the test's next check comes after it
    // is sent.
    XSync (display, False);
}

bool XScreen::click (juce::Point<int> position)
{
    // Moving and clicking in one xdotool run keeps any other input from landing between the two.
    return runTool ({ "xdotool", "mousemove", juce::String (position.x), juce::String (position.y), "click", "1" });
}

bool XScreen::typeText (const juce::String& text)
{
    // Each keystroke is 40 ms apart.
    return runTool ({ "xdotool", "type", "--delay", "40", text });
}

bool XScreen::pressKey (const juce::String& keyName)
{
    return runTool ({ "xdotool", "key", keyName });
}

bool XScreen::pressKeys (const juce::StringArray& keyNames, int gapMs)
{
    juce::StringArray arguments { "xdotool", "key", "--delay", juce::String (gapMs) };
    arguments.addArray (keyNames);
    return runTool (arguments);
}

bool XScreen::keyDown (const juce::String& keyName)
{
    return runTool ({ "xdotool", "keydown", keyName });
}

bool XScreen::keyUp (const juce::String& keyName)
{
    return runTool ({ "xdotool", "keyup", keyName });
}

bool XScreen::doubleClick (juce::Point<int> position, int gapMs)
{
    // The same button clicked twice, gapMs between the two clicks.
    return runTool ({ "xdotool", "mousemove", juce::String (position.x), juce::String (position.y), "click", "--repeat",
        "2", "--delay", juce::String (gapMs), "1" });
}

bool XScreen::mouseDown (juce::Point<int> position)
{
    return runTool ({ "xdotool", "mousemove", juce::String (position.x), juce::String (position.y), "mousedown", "1" });
}

bool XScreen::mouseUp()
{
    return runTool ({ "xdotool", "mouseup", "1" });
}

bool XScreen::setKeyboardLayout (const juce::String& layout)
{
    return runTool ({ "setxkbmap", layout });
}

std::vector<pid_t> XScreen::processTree (pid_t root)
{
    std::map<pid_t, pid_t> parents;

    for (const auto& entry :
        juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Names that are not numbers give 0 and are skipped, leaving only process directories.
        const auto pid = (pid_t) entry.getFile().getFileName().getIntValue();
        char state = 0;
        pid_t parent = 0;

        // Zombies are left out, so a child that has already ended is not listed.
        if (pid > 0 && readStat (pid, state, parent) && state != 'Z')
            parents[pid] = parent;
    }

    std::vector<pid_t> tree { root };

    // The list grows while it is read, so each new pid gets its own children searched in turn:
    // root 10 with child 11 and grandchild 12 gives [10, 11, 12]; the index keeps the loop valid
    // across push_back.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i])
                tree.push_back (pid);

    return tree;
}

bool XScreen::processRuns (pid_t pid)
{
    char state = 0;
    pid_t parent = 0;
    // A missing /proc entry, a zombie ('Z') or a dead task ('X') all count as ended.
    return readStat (pid, state, parent) && state != 'Z' && state != 'X';
}

bool XScreen::waitUntilEnded (const std::vector<pid_t>& processes, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    for (;;)
    {
        // Checked before the deadline, so an empty list or already ended processes return true at
        // once.
        if (std::none_of (processes.begin(), processes.end(), [] (pid_t pid) { return processRuns (pid); }))
            return true;

        if (std::chrono::steady_clock::now() >= end)
            return false;

        // The deadline can be overshot by up to one 20 ms pause plus one round of checks.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
