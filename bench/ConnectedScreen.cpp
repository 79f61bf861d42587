/*
 * Drives the program's real window for the benchmarks. It polls JavaScript in the page until the
 * bridge exists, binds a BenchHost, and has the program connect to it. Announcement records are
 * built from a generated show and sent. It then waits for the show screen, stops the client's
 * periodic traffic, sends the cue state, and waits until the page has one row per song. evaluate
 * and pageSays run the message loop while they wait, so everything here stays on the message
 * thread.
 */
#include "bench/ConnectedScreen.h"

#include "bench/BenchLoop.h"

#include "protocol/ConnectionStart.h"
#include "tools/host-sim/HostRecords.h"

#include <iostream>

ConnectedScreen::ConnectedScreen()
{
    // The window member is built before this runs; main() and page() dereference this pointer
    // without checks.
    mainComponent = &window.getMainComponent();
}

std::optional<juce::var> ConnectedScreen::evaluate (const juce::String& expression)
{
    std::optional<juce::var> result;
    bool done = false;

    // The callback arrives through the message loop, which runUntil keeps running while done is
    // false.
    page().evaluateJavascript (expression,
        [&] (juce::WebBrowserComponent::EvaluationResult r)
        {
            if (auto* value = r.getResult())
                result = *value;

            done = true;
        });

    // Gives nullopt both on a 10 s timeout and when the evaluation produced no result.
    if (! BenchLoop::runUntil ([&] { return done; }, std::chrono::seconds (10)))
        return std::nullopt;

    return result;
}

bool ConnectedScreen::pageSays (const juce::String& expression, const juce::var& expected,
    std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (std::chrono::steady_clock::now() < end)
    {
        // Uses juce::var equality, so an expected 16 matches the page's count of 16. It retries
        // about every 20 ms, plus the evaluation's own time, until the deadline.
        if (auto value = evaluate (expression); value.has_value() && *value == expected)
            return true;

        BenchLoop::runFor (std::chrono::milliseconds (20));
    }

    return false;
}

bool ConnectedScreen::waitForPage()
{
    if (mainComponent == nullptr || mainComponent->show.page.getWebView() == nullptr)
    {
        std::cout << "  (no web view)" << std::endl;
        return false;
    }

    if (! pageSays ("window.__quentaroBridgeHandlers != null", true))
    {
        std::cout << "  (the page did not register its bridge)" << std::endl;
        return false;
    }

    return true;
}

bool ConnectedScreen::connect (int songs)
{
    // Bound before the program connects, so its first datagrams to port 9212 have a reader.
    host = std::make_unique<BenchHost>();

    if (! host->isBound())
    {
        std::cout << "  (the host port 9212 is taken)" << std::endl;
        return false;
    }

    if (! waitForPage())
        return false;

    auto& m = main();
    // The show goes into player first, because the announcement records are built from player.
    player.loadShow (benchShow (songs), 1);
    m.connectToHost ("127.0.0.1", "bench");

    for (auto& record : HostRecords::announcement ("Bench Host", player))
        host->send (record);

    if (! BenchLoop::runUntil ([&] { return m.show.isVisible(); }, std::chrono::seconds (5)))
    {
        std::cout << "  (the show screen did not come up)" << std::endl;
        return false;
    }

    // Only the benchmark's records from here on: no pings, no liveness check, no status poll.
    m.getClient()->stopTicking();
    m.stopTimer (MainComponent::statusPollTimer);
    host->send (HostRecords::cueState (player));

    if (! pageSays ("document.querySelectorAll('[data-cue-row]').length", songs))
    {
        std::cout << "  (the page did not show the rows)" << std::endl;
        return false;
    }

    // After the rows appear, the page gets 300 ms more. drain then discards every datagram queued
    // during the connection, so later waits see only records the benchmark caused.
    BenchLoop::runFor (std::chrono::milliseconds (300));
    host->drain();
    return true;
}

ShowDocument ConnectedScreen::benchShow (int songs)
{
    static const char* const names[] = { "Midnight Serenade", "Whispers in the Wind", "Electric Dreams",
        "Lost in the Stars", "Dancing in the Moonlight", "Fire and Ice", "Soulful Redemption", "Northern Lights" };
    static const char* const markerNames[] = { "Intro", "Verse", "Chorus", "Bridge", "Outro" };

    ShowDocument show;
    show.name = "Bench Show";

    for (int cue = 0; cue < songs; ++cue)
    {
        ShowDocument::Song song;
        song.id = cue + 1;
        // Example: cue 9 gets id 10 and the name "Whispers in the Wind 2"; the names repeat every
        // 8 songs, and the suffix counts the rounds.
        song.name = juce::String (names[cue % 8]) + " " + juce::String (cue / 8 + 1);
        song.tracks = 8;
        song.lengthMs = 240000;

        for (int index = 0; index < 5; ++index)
            song.markers.push_back ({ index, 48.0 * index, markerNames[index], cue == 0 && index == 2 }); // seconds

        song.tempos.push_back ({ 120.0, 0.0 });
        song.timeSignatures.push_back ({ 4, 4, 0.0 });
        show.songs.push_back (std::move (song));
    }

    return show;
}
