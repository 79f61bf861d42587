#pragma once

#include "protocol/MessageRecord.h"

#include <vector>

/**
    The host's records read into plain values. Reading never fails: a missing property reads as
    empty text or 0, a row count beyond maxRows is read as maxRows. Plain logic, any thread (the
    fuzzing harnesses call them directly).
*/
struct HostMessages
{
    /** Records no real datagram can carry this many rows (a datagram holds at most 65,507
        bytes); a larger "Size" is read as this many. */
    static constexpr int maxRows = 65536;

    struct Song
    {
        int id = 0;
        juce::String name;
    };

    struct ShowInfo
    {
        juce::String hostName;
        bool noShow = false; // "ShowID" -1: the host has no show loaded
        int showId = -1;
        juce::String showName;
    };

    struct CueState
    {
        int current = 0, next = 0;
    };

    struct TransportState
    {
        int maxPosition = 0, position = 0;
        juce::String time;
    };

    struct CueTable
    {
        juce::String json, currentCue, nextCue;
    };

    struct MarkerLoopState
    {
        juce::String songCue, markerNum, enabled;
    };

    struct HotCueEntry
    {
        juce::String cueName, colourCode;
    };

    static ShowInfo readShowInfo (const juce::ValueTree& record);

    /** The song rows "S0", "S1", ... of a ShowInfo ("SID", "SN"): read only for a show that is
        new, since a host repeats its announcement. */
    static std::vector<Song> readSongs (const juce::ValueTree& record);

    static CueState readCueState (const juce::ValueTree& record);
    static TransportState readTransportState (const juce::ValueTree& record);
    static CueTable readCueTable (const juce::ValueTree& record);
    static MarkerLoopState readMarkerLoopState (const juce::ValueTree& record);
    static std::vector<HotCueEntry> readHotCueList (const juce::ValueTree& record);

    /** The ping counter value a Pong echoes ("t"). */
    static juce::int64 readPongStamp (const juce::ValueTree& record);

    /** "Size" as a row count: 0 to maxRows. */
    static int rowCount (const juce::ValueTree& record);
};
