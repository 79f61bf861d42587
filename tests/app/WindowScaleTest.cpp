#include "app/WindowScale.h"

#include <gtest/gtest.h>

TEST (WindowScale, TheDesktopsFactorFromWhatItSetsOrTheOverride)
{
    struct Case
    {
        const char* overrideText;
        const char* gdkScale;
        double xftDpi, frameworkScale;
        double factor;
    };

    const Case cases[] = {
        { "", "", 0.0, 1.0, 1.0 }, // nothing set
        { "", "", 96.0, 1.0, 1.0 },
        { "", "", 192.0, 1.0, 2.0 }, // a desktop at 200 % through Xft.dpi
        { "", "", 144.0, 1.0, 1.5 },
        { "", "2", 0.0, 1.0, 2.0 },        // through GDK_SCALE
        { "", "2", 192.0, 1.0, 2.0 },      // both: not 4
        { "", "", 0.0, 2.0, 2.0 },         // what the framework found (GNOME's setting)
        { "1.25", "2", 192.0, 1.0, 1.25 }, // QUENTARO_SCALE wins
        { "0.75", "", 0.0, 1.0, 0.75 },
        { "abc", "", 192.0, 1.0, 2.0 }, // an override that is no number, or out of range: ignored
        { "9", "", 0.0, 1.0, 1.0 },
        { "0", "", 0.0, 1.0, 1.0 },
        { "1.2.3", "", 0.0, 1.0, 1.0 },
        { "", "x", 0.0, 1.0, 1.0 },
        { "", "100", 0.0, 1.0, 4.0 }, // a GDK_SCALE beyond reason is held to the maximum
        { "", "", 2000.0, 1.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        const WindowScale::Desktop desktop { c.overrideText, c.gdkScale, c.xftDpi, c.frameworkScale };
        EXPECT_DOUBLE_EQ (WindowScale::desktopFactor (desktop), c.factor)
            << "'" << c.overrideText << "' '" << c.gdkScale << "' " << c.xftDpi << " " << c.frameworkScale;
    }
}

TEST (WindowScale, TheWindowFitsTheWorkAreaAndIsPlacedInside)
{
    struct Case
    {
        double factor;
        juce::Rectangle<int> area;
        int titleBar;
        double fitted;
        juce::Rectangle<int> window;
    };

    const Case cases[] = {
        { 1.0, { 0, 0, 1920, 1080 }, 0, 1.0, { 360, 140, 1200, 800 } },
        { 1.0, { 0, 0, 1366, 768 }, 0, 0.96, { 107, 0, 1152, 768 } }, // the cheap laptop
        { 1.0, { 0, 27, 1366, 741 }, 36, 705.0 / 800.0,
            { 154, 63, 1058, 705 } }, // with a desktop's panel and a title bar
        { 2.0, { 0, 0, 2560, 1600 }, 0, 2.0, { 80, 0, 2400, 1600 } },
        { 2.0, { 0, 0, 1920, 1080 }, 0, 1.35, { 150, 0, 1620, 1080 } },
        { 1.0, { 0, 0, 400, 300 }, 0, 0.5, { 0, 0, 600, 400 } }, // never below half, never above or left of the area
    };

    for (const auto& c : cases)
    {
        const auto fitted = WindowScale::fitting (c.factor, c.area, c.titleBar);
        EXPECT_NEAR (fitted, c.fitted, 1e-9) << c.area.toString();
        EXPECT_EQ (WindowScale::placeWindow (fitted, c.area, c.titleBar), c.window) << c.area.toString();
    }

    EXPECT_DOUBLE_EQ (WindowScale::filling ({ 0, 0, 1920, 1080 }), 1.35);
    EXPECT_DOUBLE_EQ (WindowScale::filling ({ 0, 0, 3840, 2400 }), 3.0);
}

TEST (WindowScale, XftDpiFromTheResourceDatabase)
{
    const std::pair<const char*, double> cases[] = {
        { "Xft.dpi:\t192\n", 192.0 },
        { "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "*Xft.dpi: 120", 120.0 },
        { "Xft.dpi:\tlarge\n", 0.0 },
        { "Xft.dpiX:\t192\n", 0.0 },
        { "", 0.0 },
        { "Xft.dpi:\t99999\n", 384.0 },
    };

    for (auto [resources, dpi] : cases)
        EXPECT_DOUBLE_EQ (WindowScale::xftDpiOf (resources), dpi) << resources;
}
