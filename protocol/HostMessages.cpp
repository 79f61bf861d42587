/*
 * Turns the host's records, held as ValueTrees, into the plain structs of HostMessages, reading
 * each field through MessageRecord by the name the host uses. Single-value records are read field
 * by field. The song and hot-cue lists both go through readRows, which uses rowCount to bound how
 * many numbered rows are read. readPongStamp gives the raw 64-bit stamp a pong echoes.
 */
#include "protocol/HostMessages.h"

namespace
{
/** The numbered rows (prefix 0, 1, ...) of a record, as many as its "Size" says (capped), each
    read by readRow; a missing row reads as empty. */
template <typename Row, typename ReadRow>
std::vector<Row> readRows (const juce::ValueTree& record, const juce::String& prefix, ReadRow readRow)
{
    // Already clamped to 0..maxRows, so the reserve below never gets a negative value cast to a
    // huge size.
    const auto count = HostMessages::rowCount (record);
    std::vector<Row> rows;
    rows.reserve ((size_t) count);

    for (auto& child : MessageRecord::numberedChildren (record, prefix, count))
        rows.push_back (readRow (child));

    return rows;
}
} // namespace

HostMessages::ShowInfo HostMessages::readShowInfo (const juce::ValueTree& record)
{
    ShowInfo info;
    info.hostName = MessageRecord::text (record, "HostName");
    // Decided on the exact text, so only "-1" marks no show; showId is still read as a number
    // either way.
    info.noShow = MessageRecord::text (record, "ShowID") == "-1";
    info.showId = MessageRecord::integer (record, "ShowID");
    info.showName = MessageRecord::text (record, "ShowName");
    return info;
}

std::vector<HostMessages::Song> HostMessages::readSongs (const juce::ValueTree& record)
{
    return readRows<Song> (record, "S",
        [] (const juce::ValueTree& row) {
            return Song { MessageRecord::integer (row, "SID"), MessageRecord::text (row, "SN") };
        });
}

HostMessages::CueState HostMessages::readCueState (const juce::ValueTree& record)
{
    return { MessageRecord::integer (record, "currentcue"), MessageRecord::integer (record, "nextcue") };
}

HostMessages::TransportState HostMessages::readTransportState (const juce::ValueTree& record)
{
    return { MessageRecord::integer (record, "maxpos"), MessageRecord::integer (record, "pos"),
        MessageRecord::text (record, "time") };
}

HostMessages::CueTable HostMessages::readCueTable (const juce::ValueTree& record)
{
    return { MessageRecord::text (record, "json"), MessageRecord::text (record, "currentcue"),
        MessageRecord::text (record, "nextcue") };
}

HostMessages::MarkerLoopState HostMessages::readMarkerLoopState (const juce::ValueTree& record)
{
    return { MessageRecord::text (record, "songCue"), MessageRecord::text (record, "markerNum"),
        MessageRecord::text (record, "enabled") };
}

std::vector<HostMessages::HotCueEntry> HostMessages::readHotCueList (const juce::ValueTree& record)
{
    return readRows<HotCueEntry> (record, "C",
        [] (const juce::ValueTree& row) {
            return HotCueEntry { MessageRecord::text (row, "cueName"), MessageRecord::text (row, "colourCode") };
        });
}

juce::int64 HostMessages::readPongStamp (const juce::ValueTree& record)
{
    return MessageRecord::integer64 (record, "t");
}

int HostMessages::rowCount (const juce::ValueTree& record)
{
    // A "Size" of -3 gives 0 rows, and one above maxRows gives maxRows, so a malformed record
    // cannot ask for an unbounded list.
    return juce::jlimit (0, maxRows, MessageRecord::integer (record, "Size"));
}
