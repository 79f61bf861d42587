// The real show view in the real web view (WebKitGTK) on the test display: the archive, the
// resource provider, the bootstrap script and the page working together.

#include "app/MainComponent.h"
#include "app/QUENTARORemoteApplication.h"

#include "support/MessageLoop.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

namespace
{
/** Evaluates an expression in the page and waits for its result. */
std::optional<juce::var> evaluate (WebUI& view, const juce::String& expression)
{
    std::optional<juce::var> result;
    bool done = false;

    view.evaluateJavascript (expression,
        [&] (juce::WebBrowserComponent::EvaluationResult r)
        {
            if (auto* value = r.getResult())
                result = *value;

            done = true;
        });

    if (! MessageLoop::runUntil ([&] { return done; }, std::chrono::seconds (10)))
        return std::nullopt;

    return result;
}

bool pageSays (WebUI& view, const juce::String& expression, const juce::var& expected,
    std::chrono::seconds deadline = std::chrono::seconds (30))
{
    return MessageLoop::runUntil (
        [&]
        {
            auto value = evaluate (view, expression);
            return value.has_value() && *value == expected;
        },
        deadline);
}

juce::String showDocument (int songs)
{
    juce::Array<juce::var> list;

    for (int cue = 0; cue < songs; ++cue)
    {
        auto* song = new juce::DynamicObject();
        song->setProperty ("cue", cue);
        song->setProperty ("songname", "Song " + juce::String (cue));
        song->setProperty ("tracks", 2);
        song->setProperty ("markers", juce::Array<juce::var> {});
        song->setProperty ("tempos", juce::Array<juce::var> {});
        song->setProperty ("timesignature", juce::Array<juce::var> {});
        song->setProperty ("file_missing", cue == 2);
        list.add (juce::var (song));
    }

    return juce::JSON::toString (list, true);
}
} // namespace

TEST (WebView, ThePageLoadsFromTheArchiveAndFollowsTheBridge)
{
    QUENTARORemoteApplication::MainWindow window ("QUENTARO Remote");
    auto& main = window.getMainComponent();
    main.connectPanel.setVisible (false);
    main.show.setVisible (true);
    main.show.page.getWebView()->setBounds (0, 0, 900, 500);

    ASSERT_NE (main.show.page.getWebView(), nullptr);
    auto& view = *main.show.page.getWebView();

    // Served from the archive: the bootstrap script has installed the window functions.
    ASSERT_TRUE (pageSays (view, "typeof window.native_setTableData", "function"));
    ASSERT_TRUE (pageSays (view, "document.readyState", "complete"));

    // A table through the bridge object, exactly as a host's CueTable would send it.
    ASSERT_TRUE (main.show.getBridge().setTableData (showDocument (6), "1", "3"));
    ASSERT_TRUE (pageSays (view, "document.querySelectorAll('[data-cue-row]').length", 6));
    EXPECT_TRUE (
        pageSays (view, "document.querySelector('[data-cue-row=\"4\"]').textContent.includes('Song 4')", true));

    // The cue calls move the row classes.
    main.show.getBridge().setCurrentCue (4, 1);
    main.show.getBridge().setNextCue (5);
    EXPECT_TRUE (pageSays (view, "document.querySelector('[data-cue-row=\"4\"]').className.includes('current')", true));
    EXPECT_TRUE (pageSays (view, "document.querySelector('[data-cue-row=\"5\"]').className.includes('next')", true));

    // Nothing from outside the archive: the page's font and stylesheet came from it too.
    EXPECT_TRUE (pageSays (view,
        "location.href.startsWith('juce://') || location.href.startsWith('"
            + juce::WebBrowserComponent::getResourceProviderRoot() + "')",
        true));
}

TEST (WebView, HostTextsNeverRunAsScriptAndWellFormedOnesStillWork)
{
    QUENTARORemoteApplication::MainWindow window ("QUENTARO Remote");
    auto& main = window.getMainComponent();
    main.connectPanel.setVisible (false);
    main.show.setVisible (true);
    main.show.page.getWebView()->setBounds (0, 0, 900, 500);
    auto& view = *main.show.page.getWebView();
    ASSERT_TRUE (pageSays (view, "typeof window.native_setTableData", "function"));

    // The real client's handlers, fed records as the receive path hands them over.
    main.remote = std::make_unique<RemoteConnection>();
    main.remote->client = std::make_shared<RCClient> (main.hostEvents);
    auto& client = *main.remote->client;
    ASSERT_NE (main.show.getWebBrowser(), nullptr);
    auto receive = [&client] (RCType type, std::initializer_list<MessageRecord::Property> properties) {
        client.handleIncoming (MessageRecord::toBytes (MessageRecord::build (type, properties)),
            client.getHostAddress());
    };

    // Song names that try every way out of a string, a statement and the markup.
    const juce::StringArray names {
        "</script><script>window.__pwned = 1</script>",
        "\"); window.__pwned = 2; (\"",
        "'); window.__pwned = 3; ('",
        juce::String (juce::CharPointer_UTF8 ("line\xe2\x80\xa8separator\xe2\x80\xa9paragraph "))
            + "window.__pwned = 4",
        "<img src=x onerror=\"window.__pwned = 5\">",
        "${window.__pwned = 6}`",
        juce::String::repeatedString ("long ", 12000) + "end",
        juce::String (juce::CharPointer_UTF8 ("B\xc3\xbchne \xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2 \xf0\x9f\x8e\xb5")),
    };

    juce::Array<juce::var> songs;

    for (int cue = 0; cue < names.size(); ++cue)
    {
        auto* song = new juce::DynamicObject();
        song->setProperty ("cue", cue);
        song->setProperty ("songname", names[cue]);
        song->setProperty ("tracks", 1);
        song->setProperty ("markers", juce::Array<juce::var> {});
        song->setProperty ("tempos", juce::Array<juce::var> {});
        song->setProperty ("timesignature", juce::Array<juce::var> {});
        song->setProperty ("file_missing", false);
        songs.add (juce::var (song));
    }

    const auto document = juce::JSON::toString (songs, true);
    ASSERT_TRUE (WebBridge::isDocumentLiteral (document)) << document.substring (0, 400);
    receive (RCType::CueTable, { { "json", document }, { "currentcue", "1" }, { "nextcue", "2" } });
    ASSERT_TRUE (pageSays (view, "document.querySelectorAll('[data-cue-row]').length", names.size()));

    for (int cue = 0; cue < names.size(); ++cue)
    {
        // Each name is shown as the text it is (the probe, too, must reach the page in ASCII).
        const auto probe = "document.querySelector('[data-cue-row=\"" + juce::String (cue)
            + "\"]').textContent.includes("
            + WebBridge::asciiOnly (juce::JSON::toString (names[cue].substring (0, 200))) + ")";
        EXPECT_TRUE (pageSays (view, probe, true, std::chrono::seconds (5))) << cue;
    }

    EXPECT_TRUE (pageSays (view, "document.querySelector('[data-cue-row=\"1\"]').className.includes('current')", true));

    // Values that are not literals of their kind never reach the page: the table stays.
    receive (RCType::CueTable, { { "json", "[]); window.__pwned = 7; (" }, { "currentcue", "0" }, { "nextcue", "0" } });
    receive (RCType::CueTable, { { "json", "[]" }, { "currentcue", "0); window.__pwned = 8; (" }, { "nextcue", "0" } });
    receive (RCType::CueTable,
        { { "json", juce::String (juce::CharPointer_UTF8 ("[] \xe2\x80\xa8 window.__pwned = 9")) },
            { "currentcue", "0" }, { "nextcue", "0" } });
    receive (RCType::MarkerLoopState,
        { { "songCue", "0" }, { "markerNum", "1" }, { "enabled", "true); window.__pwned = 10; (" } });
    receive (RCType::MarkerLoopState,
        { { "songCue", "0, window.__pwned = 11" }, { "markerNum", "1" }, { "enabled", "1" } });

    // A well-formed update after all that still works.
    receive (RCType::MarkerLoopState, { { "songCue", "0" }, { "markerNum", "1" }, { "enabled", "true" } });
    receive (RCType::CueState, { { "currentcue", "3" }, { "nextcue", "4" } });
    EXPECT_TRUE (pageSays (view, "document.querySelector('[data-cue-row=\"3\"]').className.includes('current')", true));
    EXPECT_TRUE (pageSays (view, "document.querySelectorAll('[data-cue-row]').length", names.size()));

    EXPECT_TRUE (pageSays (view, "typeof window.__pwned", "undefined"));
    // Only the page's own scripts, each loaded from the archive: no element a text brought in.
    // (Counted against the page's own files, not against a count taken earlier: the document can
    // still be the previous one at that moment.)
    EXPECT_TRUE (pageSays (view,
        "document.scripts.length > 0 && Array.from (document.scripts).every ("
        "s => s.src !== '' && s.src.startsWith (location.origin + '/'))",
        true));
    EXPECT_TRUE (pageSays (view, "document.querySelectorAll('img').length", 0));
}

TEST (WebView, ThePinOverlayIsNeverHiddenBehindThePage)
{
    QUENTARORemoteApplication::MainWindow window ("QUENTARO Remote");
    auto& main = window.getMainComponent();
    main.connectPanel.setVisible (false);
    main.show.setVisible (true);
    ASSERT_NE (main.show.page.getWebView(), nullptr);

    // Judged by the X server: the page is a native window of its own, in front of every
    // component, wherever the component state says it is.
    XScreen screen;
    ASSERT_TRUE (screen.isOpen());
    const auto topLevel = (unsigned long) window.getPeer()->getNativeHandle();
    const auto windowsOver = [&] (juce::Rectangle<int> area)
    {
        int count = 0;

        for (auto& placed : screen.viewableWindowsOf (topLevel, { getpid() }))
            count += placed.bounds.intersects (area) ? 1 : 0;

        return count;
    };
    const auto pageArea = main.show.page.getWebView()->getScreenBounds();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return windowsOver (pageArea) > 0; }, std::chrono::seconds (5)));

    // A host that restarted asks for its PIN while the show screen is up: the page's window
    // makes way for the overlay's card and comes back when the card goes.
    main.pinOverlay.showForHost();
    const auto card = main.pinOverlay.card.getScreenBounds();
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return windowsOver (card) == 0; }));

    main.pinOverlay.setVisible (false);
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return windowsOver (pageArea) > 0; }));

    // Hidden with the show view, it stays hidden when the overlay goes, whatever the layout does.
    main.pinOverlay.showForHost();
    main.show.setVisible (false);
    main.pinOverlay.setVisible (false);
    main.show.resized();
    MessageLoop::runFor (std::chrono::milliseconds (200));
    EXPECT_EQ (windowsOver (main.getScreenBounds()), 0);
}
