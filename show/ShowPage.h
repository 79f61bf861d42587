#pragma once

#include "show/WebBridge.h"
#include "show/WebUI.h"

#include <functional>

/**
    The show page: the web view that shows it, the bridge that talks to it, and the view's
    life. The page is given its state once it has said it is ready; an engine process that
    dies is replaced and the page given its state again; and the page's native window, which
    the X server draws over every component, is taken off the screen while its view is hidden
    or covered.

    Message thread only.
*/
class ShowPage
{
public:
    using NativeFunctionAdder = std::function<juce::WebBrowserComponent::Options (juce::WebBrowserComponent::Options)>;

    /** The page's web view goes into parent; addNativeFunctions registers the page's native
        functions on the options of each web view made (the first and every replacement). */
    ShowPage (juce::Component& parent, NativeFunctionAdder addNativeFunctions);
    ~ShowPage();

    /** Makes the page's web view, unless web views are turned off (setWebViewsEnabled). */
    void create();

    /** Ends the web view for good (the program is closing). */
    void destroy();

    /** Where the page goes, and whether it is on the screen (its view shown and not covered). */
    void place (juce::Rectangle<int> bounds, bool shown);

    /** The window's scale changed: the page's native window is placed again in the new physical
        pixels (its logical bounds, which it follows, stay the same). */
    void placeAgainAtNewScale();

    /** The page's "window.onload": the first after the page came up gives it the state kept
        meanwhile and calls onReady. */
    void pageLoaded();

    /** Called when a page has loaded and been given its state. */
    std::function<void()> onReady;

    WebBridge bridge;

    WebUI* getWebView() const noexcept { return webView.get(); }

    /** Whether show views create their web view (only test programs without a display turn it
        off, before any show view exists). */
    static void setWebViewsEnabled (bool enabled);

private:
    void createWebView();
    void webEngineEnded();

    juce::Component& parent;
    NativeFunctionAdder addNativeFunctions;
    std::unique_ptr<WebUI> webView;
    bool pageReady = false; // the page has loaded and said so ("window.onload")
    int webViewRestarts = 0;
    juce::uint32 lastWebViewRestart = 0;
    juce::Rectangle<int> bounds;
    bool shown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ShowPage)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowPage)
};
