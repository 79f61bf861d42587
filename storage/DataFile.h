#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    The program's small data files in the per-user folder (recent hosts, pedal mappings): read
    with bounds, so that a huge, binary or damaged file can neither stall nor crash the program,
    and replaced whole, so that a crash or a full disk never leaves half a file. Plain logic.
*/
struct DataFile
{
    /** The file's lines (LF, CR LF or a lone CR end one; a leading UTF-8 byte-order mark is
        dropped): at most maxBytesRead bytes are read, lines longer than maxLineBytes are skipped
        unread, and a line holding any byte beyond ASCII reads as one replacement character.
        A file that is missing, a folder or unreadable gives none. */
    static juce::StringArray readLines (const juce::File& file, juce::int64 maxBytesRead, int maxLineBytes);

    /** Replaces the file through a hidden temporary file moved over it, creating its folder
        when needed; the old file stays when anything fails. Returns success, or why it failed in
        words an operator can act on ("cannot write in /home/...: No space left on device"). */
    enum class Access
    {
        asUmask,  // as the user's file-creation mask gives
        userOnly, // read and written by the user alone (0600)
    };

    static juce::Result replace (const juce::File& target, const std::string& bytes, Access access = Access::asUmask);

private:
    static juce::String lineText (const char* bytes, size_t size);
    static void removeInterruptedSaves (const juce::File& target);
};
