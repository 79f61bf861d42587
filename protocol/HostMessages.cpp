#include "protocol/HostMessages.h"

HostMessages::ShowInfo HostMessages::readShowInfo (const juce::ValueTree& record)
{
    ShowInfo info;
    info.hostName = MessageRecord::text (record, "HostName");
    info.noShow = MessageRecord::text (record, "ShowID") == "-1";
    info.showId = MessageRecord::integer (record, "ShowID");
    info.showName = MessageRecord::text (record, "ShowName");
    return info;
}

std::vector<HostMessages::Song> HostMessages::readSongs (const juce::ValueTree& record)
{
    const auto rows = rowCount (record);
    std::vector<Song> songs;
    songs.reserve ((size_t) rows);

    for (auto& child : MessageRecord::numberedChildren (record, "S", rows))
        songs.push_back ({ MessageRecord::integer (child, "SID"), MessageRecord::text (child, "SN") });

    return songs;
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
    const auto count = rowCount (record);
    std::vector<HotCueEntry> cues;
    cues.reserve ((size_t) count);

    for (auto& child : MessageRecord::numberedChildren (record, "C", count))
        cues.push_back ({ MessageRecord::text (child, "cueName"), MessageRecord::text (child, "colourCode") });

    return cues;
}

juce::int64 HostMessages::readPongStamp (const juce::ValueTree& record)
{
    return MessageRecord::integer64 (record, "t");
}

int HostMessages::rowCount (const juce::ValueTree& record)
{
    return juce::jlimit (0, maxRows, MessageRecord::integer (record, "Size"));
}
