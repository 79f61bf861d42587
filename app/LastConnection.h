#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The connection in use, kept in the per-user data folder (beside the recent hosts) for as
    long as it lasts: written when a connection starts or follows its host to a new address,
    removed when the operator, the host or a normal quit ends it. A file still there at the
    next start is a connection that ended otherwise (the program was killed, crashed, the
    machine lost power), and the start resumes it. Plain logic, message thread.
*/
struct LastConnection
{
    juce::String address;     // where the host was talked to
    juce::String serviceName; // its DNS-SD name when it was found by discovery, else empty
    juce::String pin;         // the four digits the host took in this connection, else empty

    bool operator== (const LastConnection& other) const
    {
        return address == other.address && serviceName == other.serviceName && pin == other.pin;
    }

    bool operator!= (const LastConnection& other) const { return ! operator== (other); }

    static juce::File getFile (const juce::File& dataFolder);

    /** The file's text: a small JSON object, so that any service name survives. */
    juce::String toText() const;

    /** The connection a file's text names: none for text that is not such an object, or whose
        address is not something the connection start can look up (a damaged or crafted file
        must neither crash nor send anything anywhere odd). */
    static std::optional<LastConnection> fromText (const juce::String& text);

    /** The kept connection, read with bounds; none when there is no (usable) file. */
    static std::optional<LastConnection> load (const juce::File& dataFolder);

    /** Replaces the file whole (a crash never leaves half of one), readable by the user alone:
        it may hold the host's PIN. */
    juce::Result save (const juce::File& dataFolder) const;

    /** Removes the file: the connection ended as the operator or the host meant it to. */
    static void forget (const juce::File& dataFolder);

    static constexpr int maxServiceNameBytes = 255;
};
