#include "app/QUENTARORemoteApplication.h"

#include "app/DesktopX11.h"
#include "app/MainComponent.h"
#include "app/WindowScale.h"
#include "lookandfeel/Palette.h"
#include "storage/AppData.h"

StartOptions QUENTARORemoteApplication::startOptions;

void QUENTARORemoteApplication::initialise (const juce::String&)
{
    // The DNS-SD compatibility library warns on standard error at first use unless told
    // not to; the program has no log for such text.
    setenv ("AVAHI_COMPAT_NOWARN", "1", 1);

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    auto& main = mainWindow->getMainComponent();

    const auto restarted = juce::SystemStats::getEnvironmentVariable (restartedVariable, {}).getIntValue() > 0;
    const auto plan = startOptions.plan (LastConnection::load (AppData::dataFolder()), restarted);

    using Action = StartOptions::Plan::Action;

    switch (plan.action)
    {
        case Action::connect: main.connectPanel.connectToHost (plan.connection.address, {}); break;
        case Action::resume: main.resumeConnection (plan.connection); break;
        case Action::demo: main.startDemo(); break;
        case Action::none: break;
    }

    if (startOptions.shareStageView)
        main.setStageSharing (true);

    if (startOptions.fullScreen)
        mainWindow->toggleFullScreen();
}

void QUENTARORemoteApplication::shutdown()
{
    // A normal quit ends the connection as the operator means it to: the next start does not
    // resume it. A crash or a kill never gets here.
    if (mainWindow != nullptr)
        mainWindow->getMainComponent().forgetConnection();

    mainWindow = nullptr;
}

void QUENTARORemoteApplication::systemRequestedQuit()
{
    quit();
}

void QUENTARORemoteApplication::anotherInstanceStarted (const juce::String&) {}

//==============================================================================
/** The window's content: the main component at its 1200 x 800 layout, centred on the window's
    background when the window is larger (full screen). */
class QUENTARORemoteApplication::MainWindow::Content : public juce::Component
{
public:
    Content()
    {
        addAndMakeVisible (main);
        setSize (WindowScale::layoutWidth, WindowScale::layoutHeight);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }

    void resized() override
    {
        main.setBounds (getLocalBounds().withSizeKeepingCentre (WindowScale::layoutWidth, WindowScale::layoutHeight));
    }

    MainComponent main;
};

QUENTARORemoteApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, Palette::background, DocumentWindow::allButtons)
{
    // The scale the framework found by itself (GNOME's setting, say), before ours is applied.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        frameworkScale =
            juce::jmax (0.25, display->scale / (double) juce::Desktop::getInstance().getGlobalScaleFactor());

    const auto desktop = DesktopX11::read();
    WindowScale::Desktop said;
    said.overrideText = juce::SystemStats::getEnvironmentVariable ("QUENTARO_SCALE", {});
    said.gdkScaleText = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});
    said.xftDpi = WindowScale::xftDpiOf (desktop.resources);
    said.frameworkScale = frameworkScale;

    // A window manager's title bar goes above the window, at the desktop's scale.
    const auto desktopFactor = WindowScale::desktopFactor (said);
    titleBarHeight = desktop.hasWindowManagerArea ? juce::roundToInt (36.0 * desktopFactor) : 0;
    windowedArea = desktop.workArea;
    windowedScale = WindowScale::fitting (desktopFactor, windowedArea, titleBarHeight);

    setUsingNativeTitleBar (true);
    content = new Content();
    content->main.onToggleFullScreen = [this] { toggleFullScreen(); };
    setContentOwned (content, true);
    setResizable (false, false);

    applyScale (windowedScale);
    placeWindowed();
    setVisible (true);
}

QUENTARORemoteApplication::MainWindow::~MainWindow()
{
    content->main.onToggleFullScreen = nullptr;
}

MainComponent& QUENTARORemoteApplication::MainWindow::getMainComponent()
{
    return content->main;
}

void QUENTARORemoteApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void QUENTARORemoteApplication::MainWindow::focusGained (FocusChangeType)
{
    // Message thread. The window itself takes the keyboard when it comes back from another
    // window (the stage view, another program) and what had it inside is gone (the connect
    // screen's button): the show's keys belong to the main component, so they go on to it.
    if (hasKeyboardFocus (false))
        content->main.grabKeyboardFocus();
}

void QUENTARORemoteApplication::MainWindow::applyScale (double factor)
{
    // The framework draws everything, the page's window included, at its global scale times
    // its own display scale; the page zooms itself to match.
    juce::Desktop::getInstance().setGlobalScaleFactor ((float) (factor / frameworkScale));
    content->main.matchPageToWindowScale();

    // Everything is drawn again at the new scale, once now and once the window has its new
    // size on the server (without a compositor, what the old drawing left would stay).
    repaint();
    juce::Timer::callAfterDelay (150,
        [safe = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safe != nullptr)
                safe->repaint();
        });
}

void QUENTARORemoteApplication::MainWindow::placeWindowed()
{
    // Logical coordinates are physical pixels divided by the whole scale.
    const auto physical = WindowScale::placeWindow (windowedScale, windowedArea, titleBarHeight);
    setBounds (physical.toDouble()
                   .transformedBy (juce::AffineTransform::scale (1.0 / windowedScale))
                   .getSmallestIntegerContainer()
                   .withSize (WindowScale::layoutWidth, WindowScale::layoutHeight));
}

void QUENTARORemoteApplication::MainWindow::toggleFullScreen()
{
    fullScreenShown = ! fullScreenShown;
    const auto windowId =
        getPeer() != nullptr ? (unsigned long) (juce::pointer_sized_uint) getPeer()->getNativeHandle() : 0;

    if (! fullScreenShown)
    {
        DesktopX11::requestFullScreen (windowId, false);
        applyScale (windowedScale);
        placeWindowed();
        return;
    }

    // The monitor the window is on, in physical pixels; the layout as large as it takes it, the
    // window over all of it (the framework's own full screen is a window manager's maximised).
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        return;

    const auto monitor = (display->totalArea.toDouble() * display->scale).toNearestInt();
    const auto filling = WindowScale::filling (monitor);
    applyScale (filling);
    setBounds ((monitor.toDouble() / filling).toNearestInt());
    DesktopX11::requestFullScreen (windowId, true);
}
