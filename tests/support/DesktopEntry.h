#pragma once

#include <juce_core/juce_core.h>

/** What desktop-file-validate (as a desktop reads entries) says of an entry file: empty when it
    finds it valid, else its complaint (or why it could not run). */
inline juce::String desktopEntryProblems (const juce::File& entry)
{
    juce::ChildProcess validate;

    if (! validate.start (juce::StringArray { "desktop-file-validate", entry.getFullPathName() },
            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "desktop-file-validate did not start";

    const auto said = validate.readAllProcessOutput();

    if (! validate.waitForProcessToFinish (10000))
        return "desktop-file-validate did not end";

    return validate.getExitCode() == 0 ? juce::String() : "desktop-file-validate: " + said;
}
