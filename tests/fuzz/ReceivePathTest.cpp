/*
 * Checks the receive path piece by piece under gtest. The generated datagrams must reach their
 * handlers through a ReceiveHarness. The OSC check must refuse cut and malformed datagrams before
 * the framework's decoder sees them, address patterns must match as juce::OSCAddressPattern
 * matches them, and RCClient::accepts must take only one shape of message. Datagram seeds are
 * fetched from SeedCorpus by name, so a renamed seed makes a case fail instead of being skipped.
 * The first test's cases run in order on one harness, and each receive starts a fresh session
 * before it delivers.
 */
#include "fuzz/ReceiveHarness.h"
#include "fuzz/SeedCorpus.h"
#include "protocol/OscPacket.h"

#include <gtest/gtest.h>

namespace
{
// Linear search of receiveSeeds by name. An unknown name records a failure and returns an empty
// block, which receive then meets as a zero-size datagram; the check refuses every cut, down to
// size 0, so that case also fails its outcome check.
juce::MemoryBlock seedBytes (const juce::String& name)
{
    for (auto& seed : SeedCorpus::receiveSeeds())
        if (seed.name == name)
            return seed.bytes;

    ADD_FAILURE() << "no seed " << name;
    return {};
}

// True when any of the harness's recorded statements begins with start. It is a prefix match, so a
// case need not spell out a statement's arguments.
bool hasStatement (const ReceiveHarness& harness, const juce::String& start)
{
    for (auto& statement : harness.statements())
        if (statement.startsWith (start))
            return true;

    return false;
}
} // namespace

// Each generated datagram makes it through the framework's decoding and the acceptance check
// to its own handler, on the state every input meets.
TEST (FuzzReceiveSeeds, EachDatagramReachesItsHandler)
{
    // A harness of its own rather than ReceiveHarness::shared, so its construction and destruction
    // bracket this test alone.
    ReceiveHarness harness;
    auto& main = harness.component();
    auto& show = main.show;

    // A seed's name and a predicate over the component, read after that seed's receive, that shows
    // its handler ran.
    struct Case
    {
        const char* seed;
        std::function<bool()> handled;
    };

    // The predicates read state the handlers set from each seed's values. For cue-state,
    // currentcue 2 shows "2 - Song 2" because every receive first restores the harness's loaded
    // show, whose rows are named "Song <i>"; the seed show's songs play no part. For
    // transport-state, the label shows the record's time field as sent.
    const Case cases[] = {
        { "show-info", [&] { return show.state.showName == "Summer Night Concert" && show.state.songCount() == 4; } },
        { "show-info-no-show",
            [&] { return main.getClient()->connectionState() == 1 && show.state.showName.isEmpty(); } },
        { "cue-table", [&] { return hasStatement (harness, "native_setTableData(["); } },
        { "cue-state", [&] { return show.state.currentCue == 2 && show.nowPlayingCard.getValue() == "2 - Song 2"; } },
        { "transport-state", [&] { return show.timeLabel.getText() == "00:01:52:08"; } },
        { "marker-loop-state", [&] { return harness.statements().contains ("setCurrentMarkerLoop(0, 2, 1);"); } },
        { "hot-cue-list",
            [&] { return show.hotCuePanel.getHotCues().size() == 7 && show.hotCuePanel.cueButtons.size() == 7; } },
        // A pong echoing no ping of this connection's says nothing of the round trip.
        { "pong", [&] { return show.header.latencyLabel.getText() == "-- ms"; } },
        { "pin-required", [&] { return main.getClient()->isAskingForPin() && main.pinOverlay.isVisible(); } },
        { "pin-rejected", [&] { return main.pinOverlay.errorLabel.getText() == "Incorrect PIN. Try again."; } },
        { "host-disconnect", [&] { return main.getClient() == nullptr && main.connectPanel.isVisible(); } },
        { "cue-state-to-a-pattern", [&] { return show.state.currentCue == 1; } },
    };

    // The outcome must be delivered, so a seed refused by the check or by acceptance fails here
    // before its predicate is read.
    for (auto& c : cases)
    {
        const auto bytes = seedBytes (c.seed);
        EXPECT_EQ (harness.receive (bytes.getData(), bytes.getSize()), ReceiveHarness::Outcome::delivered) << c.seed;
        EXPECT_TRUE (c.handled()) << c.seed;
    }

    // The next datagram meets the loaded show again, whatever the last one did.
    const auto pong = seedBytes ("pong");
    // Whatever the cases above left behind (the last was a cue state sent to a pattern),
    // startSession must have put back the loaded show, its songs, its hot cue buttons and a
    // client.
    harness.receive (pong.getData(), pong.getSize());
    EXPECT_EQ (show.state.showName, ReceiveHarness::loadedShowName);
    EXPECT_EQ (show.state.songCount(), ReceiveHarness::loadedSongs);
    EXPECT_EQ ((int) show.hotCuePanel.cueButtons.size(), ReceiveHarness::loadedHotCues);
    EXPECT_NE (main.getClient(), nullptr);

    // A bundle reaches no address listener, even one holding a valid record.
    const auto bundle = seedBytes ("bundle");
    // deliver returns dropped only when the source is refused or readMessage yields nothing. The
    // bundle is therefore refused as a datagram, not by the acceptance check, even though its one
    // element is a valid cue-state envelope.
    EXPECT_EQ (harness.receive (bundle.getData(), bundle.getSize()), ReceiveHarness::Outcome::dropped);
}

// One argument of each kind the check must walk (blob, int32, string, float32), read back in
// order, then every shorter prefix of the encoding.
TEST (FuzzReceiveSeeds, TheDecoderReadsWhatTheSenderWritesAndNothingShorter)
{
    juce::OSCMessage message { juce::OSCAddressPattern ("/quentaro") };
    message.addBlob (juce::MemoryBlock ("\x01\x02\x03", 3));
    message.addInt32 (-7);
    message.addString ("text");
    message.addFloat32 (0.5f);

    const auto bytes = OscPacket::encode (message);
    // OSC pads each field to a multiple of four bytes, so the whole encoding is one too. The
    // prefixes below then include every unaligned length, as well as each aligned cut that ends
    // inside a field.
    ASSERT_EQ (bytes.getSize() % 4, 0u);
    EXPECT_TRUE (OscPacket::isWellFormedMessage (bytes.getData(), bytes.getSize()));

    const auto read = OscPacket::readMessage (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->getAddressPattern().toString(), "/quentaro");
    // The arguments come back in the order they were added, so begin()[i] picks them by position.
    ASSERT_EQ (read->size(), 4);
    EXPECT_EQ (read->begin()[0].getBlob(), juce::MemoryBlock ("\x01\x02\x03", 3));
    EXPECT_EQ (read->begin()[1].getInt32(), -7);
    EXPECT_EQ (read->begin()[2].getString(), "text");
    EXPECT_EQ (read->begin()[3].getFloat32(), 0.5f);

    // Every cut of the datagram is refused.
    for (size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (OscPacket::readMessage (bytes.getData(), size).has_value()) << size;
}

// What the framework's decoder would mishandle never reaches it.
TEST (FuzzReceiveSeeds, MalformedDatagramsAreRefusedBeforeTheDecoder)
{
    // Builds a datagram from ints so that the cases can write characters and raw byte values side
    // by side; each value is cut to its low eight bits.
    auto datagram = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
        {
            const auto byte = (juce::uint8) v;
            block.append (&byte, 1);
        }

        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    // Each case breaks the one rule its text names, and readMessage itself must return nothing for
    // it.
    const Case cases[] = {
        { "a non-ASCII byte in the address (the decoder's text crashes on it)",
            datagram ({ '/', 'q', 0xaf, 0, ',', 'b', 0, 0, 0, 0, 0, 1, 5, 0, 0, 0 }) },
        { "a blob longer than the datagram", datagram ({ '/', 'q', 0, 0, ',', 'b', 0, 0, 0, 0, 0, 9, 5, 0, 0, 0 }) },
        { "a blob of negative size",
            datagram ({ '/', 'q', 0, 0, ',', 'b', 0, 0, 0xff, 0xff, 0xff, 0xff, 5, 0, 0, 0 }) },
        { "a blob of the largest size", datagram ({ '/', 'q', 0, 0, ',', 'b', 0, 0, 0x7f, 0xff, 0xff, 0xff }) },
        { "padding that is not zero", datagram ({ '/', 'q', 0, 1, ',', 'b', 0, 0, 0, 0, 0, 1, 5, 0, 0, 0 }) },
        { "bytes after the message", datagram ({ '/', 'q', 0, 0, ',', 0, 0, 0, 0, 0, 0, 0 }) },
        { "no type tags", datagram ({ '/', 'q', 0, 0, 0, 0, 0, 1 }) },
        { "an unknown type tag", datagram ({ '/', 'q', 0, 0, ',', 'T', 0, 0 }) },
        { "a string argument that is not ASCII", datagram ({ '/', 'q', 0, 0, ',', 's', 0, 0, 0xc3, 0xa9, 0, 0 }) },
        { "a space in the address", datagram ({ '/', ' ', 0, 0, ',', 0, 0, 0 }) },
        { "an empty blob at the very end", datagram ({ '/', 'q', 0, 0, ',', 'b', 0, 0, 0, 0, 0, 0 }) },
        { "a bundle", datagram ({ '#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1 }) },
    };

    for (auto& c : cases)
        EXPECT_FALSE (OscPacket::readMessage (c.bytes.getData(), c.bytes.getSize()).has_value()) << c.what;

    // The lower bound: the address "/" and an empty type-tag string, each padded to four bytes,
    // make eight bytes with no arguments, and this is accepted. The refusals above are therefore
    // not a refusal of every short input.
    const auto smallest = datagram ({ '/', 0, 0, 0, ',', 0, 0, 0 });
    EXPECT_TRUE (OscPacket::readMessage (smallest.getData(), smallest.getSize()).has_value());
}

// Address patterns match as the framework matches them, in time that does not explode.
TEST (FuzzReceiveSeeds, AddressPatternsMatchAsTheFrameworkMatchesThem)
{
    // Each pattern is compared with the framework's own matcher rather than with a fixed answer.
    // Edge syntax such as empty alternatives, reversed or open ranges, and unclosed brackets must
    // agree either way.
    const juce::OSCAddress quentaro { "/quentaro" };
    const char* const patterns[] = { "/quentaro", "/quentaro/", "/quent*", "/*", "/*o", "/*x", "/q*a*o", "/q?entaro",
        "/{other,quentaro}", "/{quen,q}{taro,uentaro}", "/{,quentaro}", "/{quentaro", "/[pq]uentaro", "/[!pq]uentaro",
        "/[a-r]uentaro", "/[r-a]uentaro", "/[-q]uentaro", "/[q-]uentaro", "/quentar[o-]", "/quentaro[]", "/quentaro*",
        "/quentaro**", "/quentaro[!]", "/quentaro[a-]", "/]quentaro", "/*/*", "//quentaro", "/q}uentaro" };

    for (auto* text : patterns)
    {
        const juce::OSCAddressPattern pattern { text };
        EXPECT_EQ (OscPacket::addressMatches (pattern, quentaro), pattern.matches (quentaro)) << text;
    }

    // A pattern the framework's backtracking would take hours over.
    const auto stars = juce::String::repeatedString ("*", 200);
    // The last character cannot match, so a backtracking matcher would try every split of the name
    // across 200 stars. These calls finish only if addressMatches avoids that. The second call
    // shows the same long pattern still matches when the last character agrees.
    EXPECT_FALSE (OscPacket::addressMatches (juce::OSCAddressPattern ("/" + stars + "x"), quentaro));
    EXPECT_TRUE (OscPacket::addressMatches (juce::OSCAddressPattern ("/" + stars + "o"), quentaro));
}

// The client's acceptance check, which the receiver thread and the harness both run.
TEST (FuzzReceiveSeeds, OnlyOneNonEmptyBlobToQuentaroIsAccepted)
{
    // A one-byte blob, non-empty as acceptance requires.
    const juce::MemoryBlock blob ("\x05", 1);

    struct Case
    {
        const char* address;
        int blobs;
        bool otherArgument;
        bool emptyBlob;
        bool accepted;
    };

    const Case cases[] = {
        { "/quentaro", 1, false, false, true },
        { "/quentaro/", 1, false, false, true }, // the framework drops trailing slashes
        { "/quent*", 1, false, false, true },    // patterns match as the framework matches them
        { "/q?entaro", 1, false, false, true },
        { "/{other,quentaro}", 1, false, false, true },
        { "/[pq]uentaro", 1, false, false, true },
        { "/*/quentaro", 1, false, false, false },
        { "/quentaro/x", 1, false, false, false },
        { "/other", 1, false, false, false },
        { "/QUENTARO", 1, false, false, false },
        { "/quentaro", 0, false, false, false },
        { "/quentaro", 2, false, false, false },
        { "/quentaro", 1, true, false, false },
        { "/quentaro", 0, true, false, false },
        { "/quentaro", 1, false, true, false },
    };

    for (auto& c : cases)
    {
        juce::OSCMessage message { juce::OSCAddressPattern (c.address) };

        // emptyBlob swaps in an empty block; with blobs at 0 no blob is added at all.
        for (int i = 0; i < c.blobs; ++i)
            message.addBlob (c.emptyBlob ? juce::MemoryBlock() : blob);

        // The string goes after any blobs, so one blob and a string give two arguments, and no
        // blob with a string gives one argument that is not a blob.
        if (c.otherArgument)
            message.addString ("101");

        EXPECT_EQ (RCClient::accepts (message), c.accepted) << c.address << " " << c.blobs;
    }
}
