#pragma once

#include "show/ShowCommands.h"

#include <map>

/**
    The show screen's keys: which command a key gives, and which presses of a held key count.

    Keys are matched by the key, whatever the modifiers and the layout: the key code names the
    key itself (",", not the "<" or ";" Shift makes of it on one layout or another). Plain logic,
    message thread.
*/
class ShowKeys
{
public:
    using Command = ShowCommands::Command;

    /** The command of a key code (JUCE's, as keyPressed gives it), none for any other key. */
    static Command commandFor (int keyCode);

    /** Whether a held key's repeats give the command again: only the ones that move the next
        cue, as a held arrow moves through a list. A held Play Next plays one song. */
    static bool repeats (Command command);

    /** JUCE's key code for a key the page passed on, named by the page's physical key code
        ("ArrowRight", "PageDown", "Space", "Comma", "Period", "F11" ...): the keys the show
        screen uses, 0 for any other. */
    static int keyCodeForPageKey (const juce::String& code);

    //==============================================================================
    /** Whether a key is physically down now (JUCE's KeyPress::isKeyCurrentlyDown). */
    using IsDown = std::function<bool (int keyCode)>;

    explicit ShowKeys (IsDown isDown);

    /** A press of the key arrived at nowMs: true when it is a new press, false when it is a
        held key's repeat. A press of a key that is not down (made by code) is always new. */
    bool isNewPress (int keyCode, juce::uint32 nowMs);

    /** A key went down while the page had the keyboard (its press never reached the window):
        its repeats, which come to the window once it has the keyboard back, are repeats. */
    void pressedElsewhere (int keyCode, juce::uint32 nowMs) { held[keyCode] = nowMs; }

    /** Some key went up: the keys no longer down are let go. */
    void keysReleased();

    /** Forgets every held key (the window lost the focus: their releases go elsewhere). */
    void forgetHeldKeys() { held.clear(); }

    /** A held key repeats far more often than this: a press of a key that has been quiet for
        longer is a new one, even when its release went missing. */
    static constexpr juce::uint32 repeatGapMs = 2500;

private:
    IsDown isDown;
    std::map<int, juce::uint32> held; // key code -> when its last press or repeat came
};
