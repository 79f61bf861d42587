#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class ShowCommands;

/**
    The native functions the show page calls: its readiness, the keyboard handed back, and the
    operator's actions on the page, which go through the show's commands. None of them
    completes: the page's call never resolves, and the page does not wait for it.

    Called on the message thread.
*/
struct PageFunctions
{
    /** The options with the page's eight native functions, registered in this order:
        "window.onload", "keyboardGrab", "fireCue", "setNextCue", "fireMarker", "setMarkerLoop",
        "editSongInfo" and "deleteMarker" (the last two do nothing on a remote). "keyboardGrab"
        comes after a click on the page (no arguments) or with a key the page caught before the
        window had the keyboard back: its physical code ("ArrowRight") and whether it repeats. */
    using KeyboardGrab = std::function<void (const juce::String& keyCode, bool repeat)>;

    static juce::WebBrowserComponent::Options withNativeFunctions (juce::WebBrowserComponent::Options options,
        ShowCommands& commands, std::function<void()> pageLoaded, KeyboardGrab keyboardGrab);

    /** A native function's argument as an integer: its text, then the leading-decimal parse;
        a missing argument is 0. */
    static int argumentAsInt (const juce::Array<juce::var>& args, int index);
};
