#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    What the X server says about the desktop the window opens on: the Xft.dpi resource a desktop
    sets for its scale, and the work area a window manager leaves between its panels
    (_NET_WORKAREA). Asked once, through a connection of its own, at start (message thread).
*/
struct DesktopProbe
{
    struct Info
    {
        juce::String resources;       // the RESOURCE_MANAGER text
        juce::Rectangle<int> screen;  // the root window, physical pixels
        juce::Rectangle<int> workArea; // the window manager's, or the screen when none is set
        bool hasWindowManagerArea = false;
    };

    static Info read();
};
