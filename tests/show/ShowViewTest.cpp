/*
 * Checks the show screen's layout arithmetic (status card metrics, ShowLayout's rectangles and the
 * hot-cue panel's animation steps) without any window, then a real MainComponent's header text,
 * latency colours and tabs, and the fixed demo document. The header and tab tests read the show
 * screen's members directly. The tab tests pump the message loop until each animation ends before
 * checking sizes and colours.
 */
#include "show/DemoShow.h"
#include "support/ClientFixture.h"

namespace
{
using R = juce::Rectangle<int>;

} // namespace

TEST (StatusCardMetrics, RoomyFromFiftyEightPixelsCompactBelow)
{
    // The split is at a card height of 58: at 57 the padding is 8, with a 12 px title and value
    // font; at 58 it is 12. The value width is the card width minus twice the padding minus 8: 200
    // - 16 - 8 = 176 compact, 200 - 24 - 8 = 168 roomy.
    auto compact = RemoteUI::StatusCard::metricsFor (200, 57);
    EXPECT_EQ (compact.padding, 8);
    EXPECT_EQ (compact.innerHeight, 47);
    EXPECT_EQ (compact.titleHeight, 12);
    EXPECT_EQ (compact.value, R (16, 18, 176, 34));
    EXPECT_EQ (compact.valueFontHeight, 12.0f);

    auto roomy = RemoteUI::StatusCard::metricsFor (200, 58);
    EXPECT_EQ (roomy.padding, 12);
    EXPECT_EQ (roomy.innerHeight, 38);
    EXPECT_EQ (roomy.titleHeight, 16);
    EXPECT_EQ (roomy.value, R (20, 28, 168, 20));
    EXPECT_EQ (roomy.valueFontHeight, 14.0f);

    EXPECT_EQ (RemoteUI::StatusCard::metricsFor (20, 44).value.getWidth(), 0); // narrower than 2p + 8
    // Sizes too small for the padding give zero rather than negative measures: at width 20 the
    // compact 2 × 8 + 8 already takes 24.
    EXPECT_EQ (RemoteUI::StatusCard::metricsFor (100, 4).innerHeight, 0);
}

TEST (ShowLayout, StandardAndNarrowViews)
{
    // The last two arguments are the hot-cue panel's height and its slide offset; zero for both is
    // the closed layout. At 600 wide the three cards of 188 and two 8 px gaps fill the 580 between
    // the 10 px margins.
    auto view = ShowLayout::computeLayout (600, 700, 0, 0);
    EXPECT_EQ (view.header.getWidth(), 436);
    EXPECT_EQ (view.disconnect, R (514, 10, 76, 24));
    EXPECT_EQ (view.latency, R (452, 10, 56, 24));
    EXPECT_EQ (view.showCard.getWidth(), 188);
    EXPECT_EQ (view.nowPlayingCard.getWidth(), 188);
    EXPECT_EQ (view.nextCueCard.getWidth(), 188);
    EXPECT_EQ (view.slider.getWidth(), 460);
    EXPECT_EQ (view.time.getWidth(), 108);
    EXPECT_EQ (view.showTab.getWidth(), 288);
    EXPECT_EQ (view.midiTab.getWidth(), 288);
    EXPECT_EQ (view.contentHeight, 546);
    EXPECT_EQ (view.controlPanel, R (10, 558, 580, 80));
    EXPECT_EQ (view.webView, R (10, 92, 580, 422));
    EXPECT_TRUE (view.hotCuePanel.isEmpty());

    auto narrow = ShowLayout::computeLayout (300, 700, 0, 0);
    // In the narrow view the slider keeps 240 while the time shrinks to 28; with the 12 px gap
    // between them they fill the 280 inner width, as 460 + 108 + 12 fill 580 above.
    EXPECT_EQ (narrow.slider.getWidth(), 240);
    EXPECT_EQ (narrow.time.getWidth(), 28);

    // The hot-cue panel's slot pushes the transport row and the page up; the slide moves the
    // panel alone.
    auto open = ShowLayout::computeLayout (600, 700, 120, 26);
    // With a 120 panel and a 26 offset, the panel's box is drawn 26 lower than its slot, while the
    // page now ends at 388, 6 px above the slider at 394.
    EXPECT_EQ (open.hotCuePanel, R (10, 432 + 26, 580, 120));
    EXPECT_EQ (open.slider.getY(), 394);
    EXPECT_EQ (open.webView.getBottom(), 388);

    // A 10 by 10 window must still give no negative width or height in any of these boxes.
    auto tiny = ShowLayout::computeLayout (10, 10, 0, 0);
    for (auto r : { tiny.webView, tiny.slider, tiny.controlPanel, tiny.header })
        EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
}

// Each animationStep call moves the height towards the target and the offset towards zero,
// returning false once both have arrived. Opening from 0 to 120 goes 26, 46, 62 with steps of 26,
// 20 and 16, each smaller than the last, and height plus offset stays 120 on each of them.
TEST (ShowAnimation, OpensAndClosesInShrinkingStepsThenStops)
{
    int height = 0, offset = 120;
    std::vector<int> heights, offsets;

    while (ShowLayout::animationStep (height, 120, offset, true))
    {
        heights.push_back (height);
        offsets.push_back (offset);
        // Caps the loop so a step function that never arrives fails the test instead of hanging
        // it.
        ASSERT_LT (heights.size(), 100u);
    }

    ASSERT_GE (heights.size(), 3u);
    EXPECT_EQ ((std::vector<int> { heights[0], heights[1], heights[2] }), (std::vector<int> { 26, 46, 62 }));
    EXPECT_EQ ((std::vector<int> { offsets[0], offsets[1], offsets[2] }), (std::vector<int> { 94, 74, 58 }));
    EXPECT_EQ (height, 120);
    EXPECT_EQ (offset, 0);

    int closing = 120, noOffset = 0;
    // Closing with no offset: each step that reports more to do still has a height above zero, and
    // the last leaves it at exactly 0.
    while (ShowLayout::animationStep (closing, 0, noOffset, false))
        ASSERT_GT (closing, 0);
    EXPECT_EQ (closing, 0);

    EXPECT_EQ (ShowLayout::midiPanelTarget (400), 120);
    EXPECT_EQ (ShowLayout::midiPanelTarget (700), 228);
}

TEST (ShowHeader, StatusHostAddressAndShowAndTheLatencyColours)
{
    MainComponent main;
    auto& show = main.show;
    show.header.statusText = "Connected";

    struct Case
    {
        const char* hostName;
        const char* connectName;
        const char* address;
        const char* showName;
        const char* header;
    };

    // The parts are joined with " - " and any empty one is dropped. The host name is preferred to
    // the connect name, and the address stands in parentheses after a name or alone when no name
    // is known.
    const Case cases[] = {
        { "Stage Mac", "Stage", "10.0.0.2", "Gala", "Connected - Stage Mac (10.0.0.2) - Show: Gala" },
        { "", "Stage", "", "", "Connected - Stage" },
        { "", "", "10.0.0.2", "", "Connected - 10.0.0.2" },
        { "", "", "", "Gala", "Connected - Show: Gala" },
        { "", "", "", "", "Connected" },
    };

    for (auto& c : cases)
    {
        show.state.hostName = c.hostName;
        show.state.connectName = c.connectName;
        show.state.connectAddress = c.address;
        show.state.showName = c.showName;
        show.header.updateText();
        EXPECT_EQ (show.header.headerLabel.getText(), c.header);
    }

    show.state.demoMode = true;
    show.header.updateText();
    EXPECT_EQ (show.header.headerLabel.getText(), "Connected");
    show.state.demoMode = false;

    struct Latency
    {
        int ms;
        const char* text;
        juce::uint32 colour;
    };

    // Each colour bound is tested on both sides: -1 shows "-- ms" in grey, 0 to 29 are green, 30
    // to 99 amber, and 100 red.
    for (auto c : { Latency { -1, "-- ms", 0xffa1a1aa }, Latency { 0, "0 ms", 0xff22c55e },
             Latency { 29, "29 ms", 0xff22c55e }, Latency { 30, "30 ms", 0xfffbbf24 },
             Latency { 99, "99 ms", 0xfffbbf24 }, Latency { 100, "100 ms", 0xffef4444 } })
    {
        show.setLatency (c.ms);
        EXPECT_EQ (show.header.latencyLabel.getText(), c.text);
        EXPECT_EQ (show.header.latencyLabel.findColour (juce::Label::textColourId), juce::Colour (c.colour)) << c.ms;
    }
}

TEST (ShowTabs, AtFirstTheShowTabIsDrawnAsTheSelectedOne)
{
    MainComponent main;
    auto& show = main.show;
    show.setVisible (true);

    const auto image = show.createComponentSnapshot (show.getLocalBounds());
    const auto layout = ShowLayout::computeLayout (show.getWidth(), show.getHeight(), 0, 0);
    // Pixels are sampled 12 px into each tab at its vertical centre and accepted when the red,
    // green and blue differences add up to less than 12.
    const auto fillOf = [&image] (juce::Rectangle<int> tab)
    { return image.getPixelAt (tab.getX() + 12, tab.getCentreY()); };
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
            + std::abs (a.getBlue() - b.getBlue())
            < 12;
    };

    EXPECT_TRUE (near (fillOf (layout.showTab), juce::Colour (0xff27272a))) << fillOf (layout.showTab).toString();
    EXPECT_TRUE (near (fillOf (layout.midiTab), juce::Colour (0xff18181b))) << fillOf (layout.midiTab).toString();
}

TEST (ShowTabs, TheMidiTabOpensOnceAndAnimatesToItsTarget)
{
    MainComponent main;
    auto& show = main.show;
    main.show.setVisible (true);

    // A colour no tab state uses is set first, so a showShowTab that restyled the already selected
    // tab would overwrite it and fail the next check.
    show.showTabButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x12345678));
    show.showShowTab(); // already on the Show tab: nothing, not even the colours
    EXPECT_EQ (show.showTabButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x12345678));

    show.midiTabButton.triggerClick();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return show.midiPanelShown; }));
    const auto target = show.panelTargetHeight;
    // A second click while the panel is still opening must not close or restart it: afterwards the
    // height, the visible panel and the colours are those of one full opening.
    show.midiTabButton.triggerClick();
    MessageLoop::runUntil ([&] { return ! show.isAnimating(); });

    EXPECT_EQ (target, ShowLayout::midiPanelTarget (show.contentHeight));
    EXPECT_EQ (show.panelHeight, target);
    EXPECT_EQ (show.panelSlideOffset, 0);
    EXPECT_TRUE (show.hotCuePanel.isVisible());
    EXPECT_EQ (show.hotCuePanel.getHeight(), target);
    EXPECT_EQ (show.midiTabButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff27272a));
    EXPECT_EQ (show.showTabButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffa1a1aa));

    show.showTabButton.triggerClick();
    // Clicking the Show tab closes the panel with the same animation, so the test waits for both
    // the flag and the animation before checking sizes.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! show.midiPanelShown && ! show.isAnimating(); }));
    EXPECT_EQ (show.panelHeight, 0);
    EXPECT_FALSE (show.hotCuePanel.isVisible());
    EXPECT_EQ (show.positionSlider.getBottom(), show.controlPanel.getY() - 6); // no gap left for the panel
}

TEST (DemoShow, TheDocumentHasSixteenSongsOfFiveMarkersAndOneLoop)
{
    auto document = juce::JSON::parse (DemoShow::showDocument());
    ASSERT_TRUE (document.isArray());
    ASSERT_EQ (document.size(), 16);

    int loops = 0;

    // For each song the cue field equals its position in the array, and each song has five
    // markers, one tempo and a 4 numerator.
    for (int cue = 0; cue < 16; ++cue)
    {
        auto song = document[cue];
        EXPECT_EQ ((int) song["cue"], cue);
        ASSERT_EQ (song["markers"].size(), 5);
        EXPECT_EQ (song["tempos"].size(), 1);
        EXPECT_EQ (song["timesignature"][0]["numerator"].toString(), "4");
        EXPECT_FALSE ((bool) song["file_missing"]);

        for (int index = 0; index < 5; ++index)
            if ((bool) song["markers"][index]["loopActive"])
            {
                ++loops;
                // cue * 10 + index equals 2 only for cue 0 and marker 2, so any other looping
                // marker fails here.
                EXPECT_EQ (cue * 10 + index, 2) << "only song 0's Chorus loops";
            }
    }

    EXPECT_EQ (loops, 1);
    EXPECT_EQ (document[0]["songname"].toString(), "Midnight Serenade");
    EXPECT_EQ ((double) document[15]["tempos"][0]["bpm"], 135.0);
    EXPECT_EQ (document[1]["markers"][2]["position"].toString(), "96000");
}
