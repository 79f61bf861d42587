#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Keeps the screen from blanking while a show runs, which an operator who only watches would
    otherwise see happen mid-show: the X server's screen saver and power-saving blanking are
    suspended (XScreenSaverSuspend, through a connection of its own that stays open while held, so
    that the server ends the suspension by itself if the program dies), and the desktop's session
    bus, where one answers, is asked to inhibit its screen saver (org.freedesktop.ScreenSaver
    Inhibit, and UnInhibit on release). Neither an X server nor a session bus is needed.

    Message thread. The bus is called on a thread of its own, in order, so the message thread
    never waits for it; the destructor releases and waits for that (a bus call times out).
*/
class ScreenAwake
{
public:
    ScreenAwake();
    ~ScreenAwake();

    void hold();
    void release();
    bool isHeld() const noexcept { return held; }

private:
    class SessionBus;

    std::unique_ptr<SessionBus> bus;
    struct _XDisplay* display = nullptr; // open while the X screen saver is suspended
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ScreenAwake)
};
