#pragma once

#include "panels/HotCue.h"
#include "show/ShowState.h"

class Show;

/**
    The built-in demo show, for a preview without a host: 16 songs with five markers each and
    twelve hot cues, shown with every control disabled. Message thread.
*/
struct DemoShow
{
    static const juce::String showName; // "Summer Night Concert"

    /** The demo's show document, as a host would send it. */
    static juce::String showDocument();

    static std::vector<ShowState::Song> songs();
    static std::vector<HotCue> hotCues();

    /** Puts the demo on the show view, and after 350 ms on its page. */
    static void start (Show& show);

    /** Takes the demo off the show view. */
    static void exit (Show& show);
};
