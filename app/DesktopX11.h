#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    What the window needs of the X server that the framework does not give: the Xft.dpi resource
    a desktop sets for its scale, the work area a window manager leaves between its panels
    (_NET_WORKAREA), and a window manager's full-screen state. Each call uses a short connection
    of its own (message thread).
*/
struct DesktopX11
{
    struct Info
    {
        juce::String resources;        // the RESOURCE_MANAGER text
        juce::Rectangle<int> screen;   // the root window, physical pixels
        juce::Rectangle<int> workArea; // the window manager's, or the screen when none is set
        bool hasWindowManagerArea = false;
    };

    static Info read();

    /** Asks the window manager, where there is one, to show the window full screen (over its
        panels) or not (_NET_WM_STATE_FULLSCREEN); nothing happens without one. */
    static void requestFullScreen (unsigned long window, bool fullScreen);
};
