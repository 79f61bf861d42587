#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The one scale the window is drawn at, every component and the page alike: the 1200 x 800
    layout stays the layout, and the desktop's scale, reduced where the screen is too small for
    it, makes it as large as it should be on the screen. Plain logic; sizes are the screen's
    physical pixels.
*/
struct WindowScale
{
    static constexpr int layoutWidth = 1200;
    static constexpr int layoutHeight = 800;

    /** What the desktop says about its scale. */
    struct Desktop
    {
        juce::String overrideText;   // QUENTARO_SCALE
        juce::String gdkScaleText;   // GDK_SCALE
        double xftDpi = 0.0;         // the display's Xft.dpi resource; 0 when it has none
        double frameworkScale = 1.0; // what the framework found by itself (GNOME's setting, say)
    };

    /** QUENTARO_SCALE when it reads as a number from minimum to maximum; otherwise the largest
        of GDK_SCALE (a whole number), Xft.dpi / 96 and the framework's own scale. */
    static double desktopFactor (const Desktop& desktop);

    /** The factor, reduced where needed so that the window fits the area (the work area a
        window manager leaves, or the screen) with room for a title bar of that height. */
    static double fitting (double factor, juce::Rectangle<int> area, int titleBarHeight);

    /** Full screen: the layout as large as the monitor takes it whole. */
    static double filling (juce::Rectangle<int> monitor);

    /** Where the window goes at that factor: centred in the area, below the title bar's room,
        never above or left of the area. */
    static juce::Rectangle<int> placeWindow (double factor, juce::Rectangle<int> area, int titleBarHeight);

    /** The Xft.dpi of an X resource database's text (RESOURCE_MANAGER), 0 when it has none. */
    static double xftDpiOf (const juce::String& resources);

    static constexpr double minimum = 0.5;
    static constexpr double maximum = 4.0;
};
