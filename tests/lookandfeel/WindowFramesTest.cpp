// The window's frame timer (the vertical-blank timer of the window peer) runs only while there
// is something to draw or someone listens for frames; an idle window sleeps. What must still
// work when it has stopped: a repaint is drawn, and a frame listener is called every frame
// until it goes.

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

struct CountedPaints : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    int paints = 0;
};
} // namespace

TEST (WindowFrames, AnIdleWindowStillDrawsARepaintAndCallsAFrameListenerUntilItGoes)
{
    CountedPaints content;
    content.setSize (240, 120);
    juce::DocumentWindow window ("Frames", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return content.paints > 0; }));

    // Idle: the frames after the first paint find nothing to do (the timer stops).
    MessageLoop::runFor (300ms);

    const auto before = content.paints;
    content.repaint();
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return content.paints > before; }, 2s)) << "a repaint is drawn";

    MessageLoop::runFor (300ms);
    int frames = 0;
    {
        juce::VBlankAttachment attachment (&content, [&] { ++frames; });
        // Well within the idle window's one slow tick (3 s), which must not be what wakes it.
        EXPECT_TRUE (MessageLoop::runUntil ([&] { return frames >= 20; }, 1500ms)) << frames << " frames";
    }

    const auto heard = frames;
    MessageLoop::runFor (200ms);
    EXPECT_EQ (frames, heard) << "a listener that has gone hears nothing";
}
