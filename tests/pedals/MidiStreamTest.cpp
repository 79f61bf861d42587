/*
 * Checks that MidiStream pulls channel messages out of a raw MIDI byte stream whatever else is
 * mixed in: running status, realtime bytes, System Exclusive of any length or unended, and system
 * common messages. Each case is fed in reads of 1, 2 and 512 bytes, so a message split across
 * reads must come out as when read whole. A second test checks that reset() drops a half message
 * and the running status, and bounds the parser's size.
 */
#include "pedals/MidiStream.h"

#include <gtest/gtest.h>

namespace
{
/** The channel messages a byte stream gives, as hex ("b0 16 7f | 90 24 64"), fed in pieces
    of the given size (a device delivers its bytes in reads of any length). */
std::string messagesOf (MidiStream& stream, const std::vector<juce::uint8>& bytes, size_t piece)
{
    std::string text;

    // The last piece is shorter when the size does not divide evenly: 7 bytes in pieces of 2 are
    // read as 2, 2, 2 and 1.
    for (size_t at = 0; at < bytes.size(); at += piece)
        stream.push (bytes.data() + at, std::min (piece, bytes.size() - at),
            [&] (const MidiStream::Message& m)
            {
                // The separator goes only between messages, so no messages give an empty string.
                text += text.empty() ? "" : " | ";
                text += juce::String::toHexString (m.bytes.data(), m.size).toStdString();
            });

    return text;
}

/** A System Exclusive of the given length, ended or not, and what follows it. */
std::vector<juce::uint8> sysEx (size_t length, bool ended, std::initializer_list<juce::uint8> after)
{
    // length + 1 bytes, so after the 0xf0 status there are exactly length data bytes; sysEx (2,
    // true, { 0xc0, 9 }) gives f0 11 11 f7 c0 09.
    std::vector<juce::uint8> bytes (length + 1, 0x11);
    bytes[0] = 0xf0;

    if (ended)
        bytes.push_back (0xf7);

    for (auto byte : after)
        bytes.push_back (byte);

    return bytes;
}
} // namespace

TEST (MidiStream, ChannelMessagesComeOutWhateverSurroundsThem)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        std::string messages;
    };

    // In the song position case, the 61 2 after 0xf3 7 are not read under the earlier 0x90, so
    // system common messages end running status too.
    const Case cases[] = {
        { "a controller and a note", { 0xb0, 22, 127, 0x99, 36, 100 }, "b0 16 7f | 99 24 64" },
        { "running status", { 0xb0, 22, 127, 22, 0, 23, 5 }, "b0 16 7f | b0 16 00 | b0 17 05" },
        { "program changes: one data byte, running", { 0xcf, 5, 6 }, "cf 05 | cf 06" },
        { "clock and active sensing between messages", { 0xf8, 0xfe, 0xb0, 22, 127, 0xf8, 0xfa, 0xfc }, "b0 16 7f" },
        { "realtime bytes inside a message and its running status", { 0x90, 0xf8, 60, 0xfe, 100, 0xf8, 61, 0xff, 0 },
            "90 3c 64 | 90 3d 00" },
        { "a stream joined mid-message waits for a status", { 22, 127, 5, 0xb0, 1, 2 }, "b0 01 02" },
        { "a message cut short by another", { 0x90, 60, 0xb0, 7, 100 }, "b0 07 64" },
        { "System Exclusive ends running status", { 0xb0, 1, 2, 0xf0, 1, 2, 0xf7, 3, 4, 0xb0, 5, 6 },
            "b0 01 02 | b0 05 06" },
        { "song position and MTC are skipped with their data",
            { 0xf2, 0x10, 0x20, 0xf1, 0x30, 0x90, 60, 1, 0xf3, 7, 61, 2 }, "90 3c 01" },
        { "a System Exclusive of 100 000 bytes", sysEx (100000, true, { 0xc0, 9 }), "c0 09" },
        { "an unterminated System Exclusive, then a status", sysEx (100000, false, { 0x90, 1, 2 }), "90 01 02" },
        { "a System Exclusive cut by realtime bytes", { 0xf0, 1, 0xf8, 2, 0xf7, 0xc1, 3 }, "c1 03" },
        { "a lone end of System Exclusive", { 0xf7, 5, 0xb2, 1, 1 }, "b2 01 01" },
    };

    for (const auto& c : cases)
    {
        // A piece of 1 splits every message and 512 reads most cases whole; all three must give
        // the same text.
        for (const size_t piece : { (size_t) 1, (size_t) 2, (size_t) 512 })
        {
            MidiStream stream;
            EXPECT_EQ (messagesOf (stream, c.bytes, piece), c.messages) << c.what << ", read " << piece << " at a time";
        }
    }
}

TEST (MidiStream, AReopenedDeviceStartsAfresh)
{
    MidiStream stream;
    EXPECT_EQ (messagesOf (stream, { 0xb0, 22 }, 8), "");
    stream.reset();
    // The 127 is dropped: after reset() neither the half message b0 22 nor its running status is
    // left.
    EXPECT_EQ (messagesOf (stream, { 127, 0xb0, 1, 2 }, 8), "b0 01 02") << "no half message, no running status";

    // An endless System Exclusive holds nothing: the parser's size does not grow with it.
    EXPECT_LE (sizeof (MidiStream), 32u);
}
