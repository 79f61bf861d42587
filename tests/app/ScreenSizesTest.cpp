// The real program on the screens of real stage laptops: a display of its own for each case
// (its size, the Xft.dpi a desktop at 200 % sets, the work area a window manager leaves), the
// simulator as the host, real clicks and keys. Judged by where the X server has the windows and
// by screenshot pixels of known places of the scaled layout.

#include "support/ScreenFixture.h"

TEST_P (ScreenSizes, TheWholeWindowIsOnTheScreenAtOneScaleAndWorks)
{
    const auto& screenCase = GetParam();

    // The window at the scaled size, inside the work area.
    const auto placed = screen->rootBounds (window);
    EXPECT_EQ (placed.getWidth(), juce::roundToInt (1200 * scale())) << placed.toString();
    EXPECT_EQ (placed.getHeight(), juce::roundToInt (800 * scale())) << placed.toString();

    auto workArea = juce::Rectangle<int> (screenCase.width, screenCase.height);

    if (screenCase.workArea != nullptr)
    {
        const auto values = juce::StringArray::fromTokens (screenCase.workArea, ",", {});
        workArea = { values[0].getIntValue(), values[1].getIntValue(), values[2].getIntValue(),
            values[3].getIntValue() };
    }

    EXPECT_TRUE (workArea.contains (placed)) << placed.toString() << " in " << workArea.toString();

    // Connected: the page's window covers exactly the scaled page area.
    connect();
    EXPECT_TRUE (eventually ([&] { return within (pageWindow(), at (showLayout.webView), 2); }, 5s))
        << pageWindow().toString() << " for " << at (showLayout.webView).toString();

    // Known places of the scaled layout: the Show card's accent bar, the page's current row in
    // the same proportion to the cards as at 100 % (a row is 34 px there), and the buttons and keys work. The
    // pointer goes to the header first: a row under it would be drawn in its hover colour.
    ASSERT_TRUE (clickAt (showLayout.header));
    const auto accentPixels = [&]
    {
        const auto accent = screen->capture (at (showLayout.showCard));
        int count = 0;

        for (int y = 0; y < accent.getHeight(); ++y)
            for (int x = 0; x < accent.getWidth() / 10; ++x)
                count += near (accent.getPixelAt (x, y), accentGreen, 30) ? 1 : 0;

        return count;
    };

    EXPECT_TRUE (eventually ([&] { return accentPixels() > (int) (20 * scale() * scale()); }, 3s))
        << "the Show card's green bar: " << accentPixels();

    EXPECT_TRUE (eventually ([&] { return nextRowHeight() > 0; }, 5s)) << "the next cue's row";
    EXPECT_NEAR (nextRowHeight() / scale(), 34.0, 3.0) << "row height " << nextRowHeight();

    const auto controls = showLayout.controlPanel;
    const auto play =
        RemoteControlPanel::buttonBounds (controls.getWidth(), controls.getHeight())[0] + controls.getPosition();
    ASSERT_TRUE (clickAt (play));
    EXPECT_TRUE (simulatorReceived (RCType::Play)) << "a click on the scaled Play button";
    ASSERT_TRUE (XScreen::pressKey ("Right"));
    EXPECT_TRUE (simulatorReceived (RCType::PlayNext)) << "a key";

    saveScreenshot (screenCase.name);
}

INSTANTIATE_TEST_SUITE_P (Laptops, ScreenSizes,
    testing::Values (Screen { "laptop-1366x768", 1366, 768, 96, "0,27,1366,741", nullptr,
                         WindowScale::fitting (1.0, { 0, 27, 1366, 741 }, 36) },
        Screen { "hidpi-2560x1600-200", 2560, 1600, 192, nullptr, nullptr, 2.0 },
        Screen { "quentaro-scale-1.25", 1920, 1080, 96, nullptr, "1.25", 1.25 }),
    [] (const testing::TestParamInfo<Screen>& param)
    { return juce::String (param.param.name).replaceCharacters ("-.", "__").toStdString(); });

/** Full HD, nothing set: F11 goes to full screen and back. */
class FullScreen : public ScreenSizes
{};

TEST_P (FullScreen, F11FillsTheMonitorWithTheLayoutScaledToFitAndCentred)
{
    connect();
    ASSERT_TRUE (clickAt (showLayout.header)); // the keys go to the program's window
    const auto windowed = screen->rootBounds (window);

    ASSERT_TRUE (XScreen::pressKey ("F11"));
    const auto filling = juce::jmin (1920.0 / 1200.0, 1080.0 / 800.0); // 1.35
    const juce::Point<int> centredOrigin { juce::roundToInt ((1920 - 1200 * filling) / 2), 0 };

    EXPECT_TRUE (eventually (
        [&] {
            return within (screen->rootBounds (window), { 0, 0, 1920, 1080 }, 1);
        },
        5s))
        << screen->rootBounds (window).toString();
    const auto pageArea = at (showLayout.webView, filling, centredOrigin);
    EXPECT_TRUE (eventually ([&] { return within (pageWindow (pageArea), pageArea, 3); }, 5s))
        << pageWindow (pageArea).toString() << " for " << pageArea.toString();

    // The whole screen drawn at the new scale: the header's green status where the scaled
    // layout has it, the window's plain background on either side of the layout, and nothing
    // left over from the window as it was.
    const auto header = at (showLayout.header.withWidth (400), filling, centredOrigin);
    EXPECT_TRUE (eventually (
        [&]
        {
            const auto image = screen->capture (header);
            int green = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    green += near (image.getPixelAt (x, y), accentGreen, 40) ? 1 : 0;

            return green > 50;
        },
        5s))
        << "the header's status at the new scale";

    const auto notBackground = [&]
    {
        const auto side = screen->capture ({ 0, 0, centredOrigin.x, 1080 });
        int count = 0;

        for (int y = 0; y < side.getHeight(); y += 2)
            for (int x = 0; x < side.getWidth(); x += 2)
                count += side.getPixelAt (x, y) != side.getPixelAt (0, 0) ? 1 : 0;

        return count;
    };

    EXPECT_TRUE (eventually ([&] { return notBackground() == 0; }, 3s))
        << "the background left of the layout: " << notBackground() << " other pixels";
    saveScreenshot ("full-screen-1920x1080");

    ASSERT_TRUE (XScreen::pressKey ("F11"));
    EXPECT_TRUE (eventually ([&] { return screen->rootBounds (window) == windowed; }, 5s))
        << screen->rootBounds (window).toString();
    EXPECT_TRUE (eventually (
        [&] { return within (pageWindow(), at (showLayout.webView, 1.0, windowed.getPosition()), 2); }, 5s));
}

TEST_P (FullScreen, AHeldF11TogglesOnce)
{
    connect();
    ASSERT_TRUE (clickAt (showLayout.header)); // the keys go to the program's window
    const auto windowed = screen->rootBounds (window);

    // Held as a desktop repeats it (25 times a second after 660 ms): one toggle, not 23, so the
    // window goes to full screen and stays there while the key is held and after.
    const auto fullScreen = [&] { return within (screen->rootBounds (window), { 0, 0, 1920, 1080 }, 1); };
    ASSERT_TRUE (XScreen::keyDown ("F11"));
    EXPECT_TRUE (eventually (fullScreen, 3s)) << screen->rootBounds (window).toString();
    EXPECT_TRUE (throughout (fullScreen, 1500ms)) << "while held: " << screen->rootBounds (window).toString();
    ASSERT_TRUE (XScreen::keyUp ("F11"));
    EXPECT_TRUE (throughout (fullScreen, 1s)) << "after: " << screen->rootBounds (window).toString();
    saveScreenshot ("full-screen-after-held-f11");

    ASSERT_TRUE (XScreen::pressKey ("F11"));
    EXPECT_TRUE (eventually ([&] { return screen->rootBounds (window) == windowed; }, 5s));
}

INSTANTIATE_TEST_SUITE_P (FullHd, FullScreen,
    testing::Values (Screen { "full-hd", 1920, 1080, 96, nullptr, nullptr, 1.0 }),
    [] (const testing::TestParamInfo<Screen>&) { return std::string ("FullHd"); });
