#pragma once

#include "protocol/MessageRecord.h"
#include "protocol/RCClient.h"

#include <juce_osc/juce_osc.h>

#include <vector>

/** Sends "/quentaro" datagrams to the remote's port on 127.0.0.1 from a port of the system's
    choosing, on the given local address (any of 127.0.0.0/8 is this machine's own): a host
    answering from another port, or a stranger on the same network. */
class StrangerSocket
{
public:
    explicit StrangerSocket (const juce::String& localAddress = {}) { bound = socket.bindToPort (0, localAddress); }

    bool isBound() const noexcept { return bound; }

    /** What a stranger would send to blank or take over the operator's screen: another show,
        its table and cues, a PIN request, hot cues and a goodbye. */
    static std::vector<juce::ValueTree> takeoverRecords()
    {
        auto hotCues = MessageRecord::build (RCType::HotCueList, { { "Size", "1" } });
        hotCues.appendChild (juce::ValueTree ("C0", { { "cueName", "Blackout" }, { "colourCode", "ff000000" } }),
            nullptr);

        return { MessageRecord::build (RCType::ShowInfo,
                     { { "HostName", "Stranger" }, { "ShowID", "999" }, { "ShowName", "Hijacked" }, { "Size", "0" } }),
            MessageRecord::build (RCType::CueTable, { { "json", "[]" }, { "currentcue", "0" }, { "nextcue", "0" } }),
            MessageRecord::build (RCType::CueState, { { "currentcue", "7" }, { "nextcue", "8" } }),
            MessageRecord::build (RCType::PinRequired), hotCues, MessageRecord::build (RCType::HostDisconnect) };
    }

    /** What a stranger says in turn between a host's records, as a person at another remote or
        host would: another show of two songs, its table, a PIN request, a goodbye. */
    static std::vector<juce::ValueTree> showAndGoodbyeRecords()
    {
        auto show = MessageRecord::build (RCType::ShowInfo,
            { { "HostName", "Stranger" }, { "ShowID", "666" }, { "ShowName", "Fake Show" }, { "Size", "2" } });

        for (int i = 0; i < 2; ++i)
            show.appendChild (
                juce::ValueTree ("S" + juce::String (i), { { "SID", 900 + i }, { "SN", "Fake " + juce::String (i) } }),
                nullptr);

        return { show,
            MessageRecord::build (RCType::CueTable,
                { { "json", R"([{"cue": 0, "songname": "Fake 0", "length": 60}])" }, { "currentcue", "0" },
                    { "nextcue", "0" } }),
            MessageRecord::build (RCType::PinRequired), MessageRecord::build (RCType::HostDisconnect) };
    }

    int getPort() const { return socket.getBoundPort(); }

    bool send (const juce::ValueTree& record)
    {
        auto bytes = MessageRecord::toBytes (record);
        juce::OSCMessage message ("/quentaro", juce::OSCArgument (bytes));

        // The framework's own encoding, as a real host's OSC library produces it.
        juce::OSCSender sender;
        return sender.connectToSocket (socket, "127.0.0.1", RCClient::receivePort) && sender.send (message);
    }

private:
    juce::DatagramSocket socket { false };
    bool bound = false;
};
