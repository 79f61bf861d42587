#pragma once

#include <juce_core/juce_core.h>

/**
    "Start with the desktop": an XDG autostart entry that starts the program full screen when
    the user's desktop session starts (and with it, the connection that did not end). The entry
    names the launcher, which starts the program again after a crash. Plain logic and one file;
    message thread.
*/
struct Autostart
{
    static constexpr const char* entryName = "com.quentaro.Remote.desktop";

    /** $XDG_CONFIG_HOME/autostart (~/.config/autostart without it) / entryName. */
    static juce::File entryFile();

    /** What the entry starts: the launcher that started this program ($QUENTARO_LAUNCHER), else
        the program itself. */
    static juce::String commandPath();

    /** The entry's text for a command's path. */
    static juce::String entryText (const juce::String& path);

    /** A path as one argument of a desktop entry's Exec key: quoted where it holds a reserved
        character, with the escapes of both the Exec key and the entry's string values. */
    static juce::String execArgument (const juce::String& path);

    static bool isEnabled();

    /** Writes (whole) or removes the entry; why it failed in words an operator can act on. */
    static juce::Result setEnabled (bool enabled);
};
