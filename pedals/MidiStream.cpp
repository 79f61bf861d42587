#include "pedals/MidiStream.h"

int MidiStream::dataBytesAfter (juce::uint8 status)
{
    if (status < 0xf0)
    {
        switch (status & 0xf0)
        {
            case 0xc0:
            case 0xd0: return 1;
            default: return 2;
        }
    }

    switch (status)
    {
        case 0xf0: return -1;
        case 0xf1:
        case 0xf3: return 1;
        case 0xf2: return 2;
        default: return 0;
    }
}

void MidiStream::reset()
{
    status = 0;
    channelStatus = false;
    expected = 0;
    pending = {};
}

void MidiStream::push (const juce::uint8* data, size_t count, const std::function<void (const Message&)>& onMessage)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto byte = data[i];

        // Realtime bytes may fall anywhere, even between a message's bytes: they change nothing.
        if (byte >= 0xf8)
            continue;

        if ((byte & 0x80) != 0)
        {
            // A System Exclusive's end, or any other status byte, ends what came before it
            // (a message cut short is dropped). Only a channel status runs on.
            status = byte == 0xf7 ? 0 : byte;
            channelStatus = byte < 0xf0;
            expected = byte == 0xf7 ? 0 : dataBytesAfter (byte);
            pending = {};
            pending.bytes[0] = byte;
            pending.size = 1;
            continue;
        }

        // A data byte: with no status yet (a stream joined mid-message), or inside a System
        // Exclusive or another system message, it is dropped unread.
        if (status == 0 || ! channelStatus)
            continue;

        if (pending.size == 0)
        {
            pending.bytes[0] = status; // running status
            pending.size = 1;
        }

        pending.bytes[(size_t) pending.size++] = byte;

        if (pending.size == expected + 1)
        {
            onMessage (pending);
            pending = {};
        }
    }
}
