#include "show/ShowPage.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
bool webViewsEnabled = true;

/** Start-up timing for the benchmark, off unless QUENTARO_STARTUP_TRACE is set: prints an event
    with the monotonic clock. "page-ready" is the page's first "window.onload" (its bridge
    registered); "web-view-start" and "web-view-created" bracket the web view's construction,
    which waits for the framework's child process to make its window. Message thread. */
void traceStartup (const char* event)
{
    static const bool tracing = std::getenv ("QUENTARO_STARTUP_TRACE") != nullptr;

    if (! tracing)
        return;

    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    std::fprintf (stderr, "quentaro-startup %s %lld\n", event, (long long) now.tv_sec * 1000000000LL + now.tv_nsec);
}

void traceFirstPageReady()
{
    static bool traced = false;

    if (! traced)
    {
        traced = true;
        traceStartup ("page-ready");
    }
}
} // namespace

ShowPage::ShowPage (juce::Component& parentToUse, NativeFunctionAdder adder)
    : parent (parentToUse), addNativeFunctions (std::move (adder))
{}

ShowPage::~ShowPage()
{
    destroy();
}

void ShowPage::setWebViewsEnabled (bool enabled)
{
    webViewsEnabled = enabled;
}

void ShowPage::create()
{
    if (! webViewsEnabled)
        return;

    createWebView();

    // Statements go to the page in the order they are made; results are not awaited. Until a
    // page has said it is ready they are only kept by the bridge, which gives the page its
    // state once it is.
    bridge.setEvaluator (
        [this] (const juce::String& statement)
        {
            if (webView != nullptr && pageReady)
                webView->evaluateJavascript (statement);
        });
}

void ShowPage::createWebView()
{
    traceStartup ("web-view-start");
    webView = std::make_unique<WebUI> (addNativeFunctions (juce::WebBrowserComponent::Options {}),
        juce::WebBrowserComponent::getResourceProviderRoot());
    traceStartup ("web-view-created");

    // Message thread, from the web view: its engine process has gone (crashed or killed).
    webView->onEngineEnded = [this] { webEngineEnded(); };

    pageReady = false;
    parent.addAndMakeVisible (*webView);
    place (bounds, shown);
}

void ShowPage::destroy()
{
    bridge.setEvaluator (nullptr);

    if (webView != nullptr)
        webView->onEngineEnded = nullptr;

    webView = nullptr;
}

void ShowPage::webEngineEnded()
{
    pageReady = false;

    // A new engine with the page, unless the engines keep dying: then one every few seconds,
    // so that a broken engine does not take the program's time. The old view goes first, not
    // from inside its own callback.
    const auto now = juce::Time::getMillisecondCounter();
    const auto delay = (webViewRestarts > 0 && now - lastWebViewRestart < 10000) ? 3000 : 0;

    juce::Timer::callAfterDelay (delay,
        [safeThis = juce::WeakReference<ShowPage> (this)]
        {
            if (safeThis == nullptr || safeThis->webView == nullptr)
                return;

            safeThis->webView = nullptr;
            safeThis->lastWebViewRestart = juce::Time::getMillisecondCounter();
            ++safeThis->webViewRestarts;
            safeThis->createWebView();
        });
}

void ShowPage::pageLoaded()
{
    traceFirstPageReady();

    // The page's "window.onload" also answers each statement that asks for it; only the first
    // after the page came up gives it the state that was kept meanwhile.
    if (webView == nullptr || std::exchange (pageReady, true))
        return;

    bridge.replayPageState();

    if (onReady != nullptr)
        onReady();
}

void ShowPage::placeAgainAtNewScale()
{
    if (webView == nullptr)
        return;

    webView->setBounds ({});
    webView->setBounds (bounds);
}

void ShowPage::place (juce::Rectangle<int> newBounds, bool shouldShow)
{
    const auto wasShown = shown;
    bounds = newBounds;
    shown = shouldShow;

    if (webView == nullptr)
        return;

    // The page lives in a native window of its own, embedded in the program's window and drawn
    // over every component: while the view is hidden or covered it is taken off the screen
    // (keeping its page loaded), so it never hides the connect screen or the PIN overlay. The
    // web view maps its window while it shows and unmaps it otherwise, whatever its bounds.
    webView->setVisible (shown);
    webView->setBounds (bounds);

    // What the page's window covered is drawn again by the screen in front.
    if (wasShown && ! shown)
        if (auto* screen = parent.getParentComponent())
            screen->repaint();
}
