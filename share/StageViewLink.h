#pragma once

#include <juce_core/juce_core.h>

/**
    The secret part of the stage view's address on the network (http://ADDRESS:PORT/s/CODE/):
    random, kept in StageViewLink.txt beside the recent hosts so that a performer's bookmark
    survives a restart, and new when the operator asks for a new link (the old one then leads
    nowhere). A file that does not hold a code of the right form is replaced by a new code.
    Plain logic, message thread.
*/
struct StageViewLink
{
    /** A new code: codeLength letters and digits drawn from the kernel's random source. */
    static juce::String newCode();

    /** Whether a text has the form of a code (and so may be taken from the file). */
    static bool isCode (const juce::String& text);

    /** Whether a request's path segment is the code, compared in time that does not depend on
        where they first differ (a guess learns nothing from how long the answer took). */
    static bool matches (const juce::String& code, const juce::String& candidate);

    static juce::File getFile (const juce::File& dataFolder);

    /** The kept code; a new one, saved, when the file is missing or damaged. */
    static juce::String loadOrCreate (const juce::File& dataFolder);

    /** Replaces the code with a new one and keeps it (readable by the user alone). */
    static juce::String renew (const juce::File& dataFolder);

    /** The address a phone opens. */
    static juce::String address (const juce::String& hostAddress, int port, const juce::String& code);

    static constexpr int codeLength = 12;

    /** Letters and digits that no one misreads from a screen (no 0/o, 1/l/i). */
    static constexpr const char* alphabet = "23456789abcdefghjkmnpqrstuvwxyz";
};
