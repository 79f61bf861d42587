/*
 * Shows a StageView of the show's stage facts in a desktop window. It stores its windowed bounds
 * and full-screen flag in a StageViewSettings it only references, and tells its owner through
 * onSettingsChanged and onClose. Bounds are taken from moved and resized, except while placing is
 * set or full screen is shown, so only the windowed place reaches the settings. update reads the
 * facts with the settings' thresholds and schedules stillTimer, whose callback calls update again.
 */
#include "app/StageViewWindow.h"

#include "app/DesktopX11.h"
#include "lookandfeel/Palette.h"

StageViewWindow::StageViewWindow (Show& showToFollow, StageViewSettings& settingsToKeep)
    : DocumentWindow (title, Palette::background, DocumentWindow::allButtons), show (showToFollow),
      settings (settingsToKeep)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&view, false);
    setResizable (true, false);
    // The upper limit is only a bound: the window can be sized freely from minimumSide upward.
    setResizeLimits (StageViewSettings::minimumSide, StageViewSettings::minimumSide, 100000, 100000);

    // Where it was, on a monitor that is still there; else centred on the main window's monitor.
    auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Array<juce::Rectangle<int>> monitors;

    for (auto& display : displays.displays)
        monitors.add (display.userArea);

    const auto* primary = displays.getPrimaryDisplay();
    windowedBounds = StageViewSettings::placeOn (settings.bounds, monitors,
        primary != nullptr ? primary->userArea : juce::Rectangle<int> (1200, 800));
    setBounds (windowedBounds);
    setVisible (true);
    // placing starts true, so the setBounds above is not stored back into the settings; from here
    // on, moves and sizes are kept.
    placing = false;

    if (settings.fullScreen)
        toggleFullScreen();

    update();
}

StageViewWindow::~StageViewWindow()
{
    setLookAndFeel (nullptr);
    // The content is the non-owned view member, detached here before the members are destroyed.
    clearContentComponent();
}

void StageViewWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

bool StageViewWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape only asks the owner; the window stays until onClose destroys it, and with no
        // onClose nothing happens.
        closeButtonPressed();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::F11Key)
    {
        toggleFullScreen();
        return true;
    }

    return DocumentWindow::keyPressed (key);
}

void StageViewWindow::moved()
{
    DocumentWindow::moved();
    keepPlace();
}

void StageViewWindow::resized()
{
    DocumentWindow::resized();
    keepPlace();
}

void StageViewWindow::keepPlace()
{
    // Only the windowed place is kept: full screen is kept as the flag, on the same monitor.
    if (placing || fullScreenShown || getWidth() < StageViewSettings::minimumSide)
        return;

    // A window narrower than minimumSide is not stored either, matching what fromText drops on
    // reading.
    windowedBounds = getBounds();

    // onSettingsChanged fires only when the stored bounds actually change, not on every move
    // event.
    if (settings.bounds != windowedBounds)
    {
        settings.bounds = windowedBounds;

        if (onSettingsChanged != nullptr)
            onSettingsChanged();
    }
}

void StageViewWindow::update()
{
    view.setFacts (show.stageFacts (settings.thresholds));

    // The timer is given the show's time to its next change on every update, and its own callback
    // is update.
    stillTimer.schedule (show.stageChangesInMs());
}

void StageViewWindow::toggleFullScreen()
{
    fullScreenShown = ! fullScreenShown;
    // While placing is set, keepPlace stores neither the monitor-sized bounds nor the windowed
    // bounds restored on the way back.
    placing = true;
    const auto windowId =
        getPeer() != nullptr ? (unsigned long) (juce::pointer_sized_uint) getPeer()->getNativeHandle() : 0;

    if (fullScreenShown)
    {
        // Entering, the window is sized to the monitor before full screen is requested; leaving,
        // the request comes first and the windowed bounds after it.
        fillMonitor();
        DesktopX11::requestFullScreen (windowId, true);
    }
    else
    {
        DesktopX11::requestFullScreen (windowId, false);
        setBounds (windowedBounds);
    }

    placing = false;

    if (settings.fullScreen != fullScreenShown)
    {
        settings.fullScreen = fullScreenShown;

        if (onSettingsChanged != nullptr)
            onSettingsChanged();
    }
}

void StageViewWindow::fillMonitor()
{
    // The monitor it is on (most of it), all of it: a second monitor on stage is the usual place.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowedBounds))
        setBounds (display->totalArea);
}
