// A click or a key that reaches the program while it makes a round trip to the X server (a
// query, the sync after drawing) is read by Xlib into its own queue, and the connection's socket
// is left empty. The message loop must still hand it to the window at once: with nothing else
// coming from the server, waiting for the socket would keep it there until the mouse moved.

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

// The framework's own X connection, with the X headers as it includes them (after the test
// framework's, whose names X's macros would take).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
using namespace std::chrono_literals;

struct CountedInput : juce::Component
{
    CountedInput() { setWantsKeyboardFocus (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseEnter (const juce::MouseEvent&) override { entered = true; }

    void mouseDown (const juce::MouseEvent&) override
    {
        ++presses;
        grabKeyboardFocus();
    }

    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    bool entered = false;
    int presses = 0;
    int keys = 0;
};

/** A second client of the same server: real input through the XTest extension. */
struct InputClient
{
    InputClient() : display (XOpenDisplay (nullptr)) {}
    ~InputClient()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool viewable (::Window window) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** Returns once the server has handled the input, and sent its events to the window's owner. */
    void send (const std::function<void (Display*)>& input) const
    {
        input (display);
        XSync (display, False);
    }

    Display* display;
};
} // namespace

TEST (QueuedInput, AClickOrAKeyReadDuringARoundTripIsHandledAtOnce)
{
    InputClient client;
    ASSERT_NE (client.display, nullptr);

    CountedInput window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return client.viewable (handle); }));

    // The pointer over the window, and a first click that takes the keyboard focus.
    const auto centre =
        peer->localToGlobal (window.getLocalBounds().getCentre().toFloat()) * peer->getPlatformScaleFactor();
    client.send ([&] (Display* d) { XTestFakeMotionEvent (d, -1, (int) centre.x, (int) centre.y, CurrentTime); });
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return window.entered; }));
    client.send (
        [] (Display* d)
        {
            XTestFakeButtonEvent (d, 1, True, CurrentTime);
            XTestFakeButtonEvent (d, 1, False, CurrentTime);
        });
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return window.presses == 1 && window.hasKeyboardFocus (false); }));

    const auto keyA = XKeysymToKeycode (client.display, XK_a);

    struct Case
    {
        const char* what;
        std::function<void (Display*)> input;
        std::function<int()> count;
    };

    const Case cases[] = {
        { "a click",
            [] (Display* d)
            {
                XTestFakeButtonEvent (d, 1, True, CurrentTime);
                XTestFakeButtonEvent (d, 1, False, CurrentTime);
            },
            [&] { return window.presses; } },
        { "a key",
            [&] (Display* d)
            {
                XTestFakeKeyEvent (d, keyA, True, CurrentTime);
                XTestFakeKeyEvent (d, keyA, False, CurrentTime);
            },
            [&] { return window.keys; } },
    };

    for (const auto& c : cases)
    {
        const auto before = c.count();
        client.send (c.input);

        // What drawing does after a paint: the events the server sent first are read now.
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);

        EXPECT_TRUE (MessageLoop::runUntil ([&] { return c.count() == before + 1; }, 1s)) << c.what;
    }

    window.removeFromDesktop();
}
