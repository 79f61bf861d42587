#pragma once

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <sys/types.h>
#include <vector>

/**
    What the X server shows, for tests that judge the real program from outside: its windows,
    where they really are, screen pixels, and real input through the server (xdotool, XTest).
    Any thread of the test; the program under test is another process.
*/
class XScreen
{
public:
    XScreen();
    ~XScreen();

    bool isOpen() const noexcept { return display != nullptr; }

    /** A window as the server has it: the root-relative rectangle of a viewable window. */
    struct Placed
    {
        unsigned long id = 0;
        juce::Rectangle<int> bounds;
    };

    /** The mapped top-level windows of the process with this title. */
    std::vector<unsigned long> topLevels (pid_t pid, const juce::String& title);

    /** The whole screen, in root coordinates. */
    juce::Rectangle<int> screenBounds();

    /** Where a window is on the screen (root coordinates), empty when it is gone. */
    juce::Rectangle<int> rootBounds (unsigned long window);

    /** Every viewable window of a process tree except the given top-level itself: the windows
        inside it (the page's embedded window among them) and any top-level window that one of
        the processes owns. Input-only windows draw nothing and are left out. */
    std::vector<Placed> viewableWindowsOf (unsigned long topLevel, const std::vector<pid_t>& processes);

    /** The screen's pixels in a root rectangle. */
    juce::Image capture (juce::Rectangle<int> area);

    /** Whether the server's screen saver is on now (blanking the screen). */
    bool screenSaverOn();

    /** Whether the keyboard's input goes to a top-level window now (to it or a window inside it). */
    bool hasInputFocus (unsigned long topLevel);

    /** Asks a window to close, as a window manager's close button does. */
    void askToClose (unsigned long window);

    //==============================================================================
    /** Real input through the server, as an operator's arrives (xdotool). */
    static bool click (juce::Point<int> rootPosition);
    static bool typeText (const juce::String& text);
    static bool pressKey (const juce::String& keyName);

    /** Presses the keys one after the other, gapMs apart (a bouncing key, a double press). */
    static bool pressKeys (const juce::StringArray& keyNames, int gapMs);

    /** A key goes down and stays down until keyUp: the server repeats it meanwhile, as a
        desktop repeats a held key. */
    static bool keyDown (const juce::String& keyName);
    static bool keyUp (const juce::String& keyName);

    /** Two clicks of the first button, gapMs apart. */
    static bool doubleClick (juce::Point<int> rootPosition, int gapMs);

    /** The first button goes down at a place and stays down until mouseUp. */
    static bool mouseDown (juce::Point<int> rootPosition);
    static bool mouseUp();

    /** Switches the display's keyboard layout ("us", "de"). */
    static bool setKeyboardLayout (const juce::String& layout);

    /** The process and all its descendants, from /proc. */
    static std::vector<pid_t> processTree (pid_t root);

    /** Whether a process still runs (a zombie has ended). */
    static bool processRuns (pid_t pid);

    /** Waits until none of the processes runs any more, or the deadline passes. */
    static bool waitUntilEnded (const std::vector<pid_t>& processes, std::chrono::milliseconds deadline);

private:
    struct _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XScreen)
};
