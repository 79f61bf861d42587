/*
 * Builds, writes and removes the desktop's autostart entry. entryFile picks where the entry lives
 * and commandPath picks what it launches. execArgument escapes that path for the Exec key, and
 * entryText wraps it in the entry's fixed keys. setEnabled ties these together, while isEnabled
 * reports only whether the file exists, not what it holds.
 */
#include "app/Autostart.h"

#include "storage/DataFile.h"

juce::File Autostart::entryFile()
{
    // Relative values are to be ignored, as if unset.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset XDG_CONFIG_HOME comes back empty, which is not absolute, so it also falls back to
    // ~/.config.
    const auto config = juce::File::isAbsolutePath (configured)
        ? juce::File (configured)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return config.getChildFile ("autostart").getChildFile (entryName);
}

juce::String Autostart::commandPath()
{
    const auto launcher = juce::SystemStats::getEnvironmentVariable ("QUENTARO_LAUNCHER", {});

    // The launcher is used only when it is an absolute path to a file that exists; otherwise the
    // entry starts this executable itself.
    if (juce::File::isAbsolutePath (launcher) && juce::File (launcher).existsAsFile())
        return launcher;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
}

juce::String Autostart::execArgument (const juce::String& path)
{
    // Reserved characters make an argument quoted; inside the quotes ", `, $ and \ are escaped
    // with a backslash, and % is doubled (a field code otherwise). The entry's own string
    // escapes then double every backslash once more.
    auto argument = path.replace ("%", "%%");

    if (argument.containsAnyOf (" \t\n\"'\\><~|&;$*?#()`"))
    {
        juce::String quoted;

        for (auto c : argument)
        {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted << '\\';

            quoted << juce::String::charToString (c);
        }

        // Example: a\b gains one escaping backslash here and becomes "a\\b", and the final replace
        // doubles both, giving "a\\\\b" in the entry.
        argument = "\"" + quoted + "\"";
    }

    // Newline and tab turn into \n and \t only after the backslashes are doubled, so the backslash
    // each one gains is not doubled again.
    return argument.replace ("\\", "\\\\").replace ("\n", "\\n").replace ("\t", "\\t");
}

juce::String Autostart::entryText (const juce::String& path)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=QUENTARO Remote\n"
           "Comment=Start the show remote full screen with the desktop, resuming its connection\n"
           "Exec="
        + execArgument (path)
        + " --full-screen\n"
          "Icon=com.quentaro.Remote\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

bool Autostart::isEnabled()
{
    return entryFile().existsAsFile();
}

juce::Result Autostart::setEnabled (bool enabled)
{
    const auto file = entryFile();

    if (enabled)
        return DataFile::replace (file, entryText (commandPath()).toStdString());

    // A missing entry counts as already removed, so disabling twice still succeeds.
    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("cannot remove " + file.getFullPathName());

    return juce::Result::ok();
}
