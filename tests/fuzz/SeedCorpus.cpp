/*
 * Generates the seed inputs for every fuzz harness: OSC datagrams carrying message records, the
 * bare record bytes, recent-hosts file texts, single host text values, and raw HTTP requests to
 * the stage server. A record is built with MessageRecord::build and given numbered child rows by
 * withRows. It is then serialised by MessageRecord::toBytes and wrapped by envelope as a one-blob
 * OSC message. parseSeeds extends receiveSeeds, and writeAll stores each list as one file per
 * seed, in a folder named after the harness, using the same harness names the regression replay
 * uses.
 */
#include "SeedCorpus.h"
#include "show/DemoShow.h"

#include "protocol/MessageRecord.h"
#include "protocol/OscPacket.h"
#include "show/Show.h"

namespace
{
// The shape the client accepts: one blob holding the record's bytes. The address is a parameter so
// that a seed can send to a pattern instead.
juce::OSCMessage envelope (const juce::ValueTree& record, const char* address = "/quentaro")
{
    juce::OSCMessage message { juce::OSCAddressPattern (address) };
    message.addBlob (MessageRecord::toBytes (record));
    return message;
}

// The seed's name plus the fully encoded datagram, as a receiver reads it off the socket.
SeedCorpus::Seed datagram (const juce::String& name, const juce::ValueTree& record)
{
    return { name, OscPacket::encode (envelope (record)) };
}

// The string's UTF-8 bytes without a terminating NUL, so the harness sees exactly the content's
// length.
SeedCorpus::Seed text (const juce::String& name, const juce::String& content)
{
    return { name, juce::MemoryBlock (content.toRawUTF8(), content.getNumBytesAsUTF8()) };
}

// Appends one child per row, named prefix plus its index (S0, S1, ... or C0, C1, ...). These are
// the names numberedChildren and the handlers look up. Rows keep their order, so row i always
// lands in slot i.
juce::ValueTree withRows (juce::ValueTree record, const juce::String& prefix,
    const std::vector<std::vector<std::pair<juce::Identifier, juce::String>>>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        juce::ValueTree row (prefix + juce::String ((int) i));

        for (auto& [name, value] : rows[i])
            row.setProperty (name, value, nullptr);

        record.appendChild (row, nullptr);
    }

    return record;
}
} // namespace

std::vector<SeedCorpus::Seed> SeedCorpus::receiveSeeds()
{
    // Four songs give the show-info seed Size 4, which the receive test expects as the song count.
    const char* const songs[] = { "Midnight Serenade", "Whispers in the Wind", "Electric Dreams", "Lost in the Stars" };
    std::vector<std::vector<std::pair<juce::Identifier, juce::String>>> songRows;

    for (int i = 0; i < (int) std::size (songs); ++i)
        songRows.push_back ({ { "SID", juce::String (201 + i) }, { "SN", songs[i] } });

    // Seven cues with colour codes in several forms: eight hex digits, a hash with six, six alone,
    // and an empty one. The colour parser thus sees each form, and the receive test expects seven
    // buttons.
    const std::pair<const char*, const char*> hotCues[] = { { "Strobe", "ffff3333" }, { "Smoke", "#888888" },
        { "Laser Blue", "ff3366ff" }, { "Pyro", "ffff6600" }, { "Blackout", "ff333333" }, { "UV", "9933ff" },
        { "Haze", "" } };
    std::vector<std::vector<std::pair<juce::Identifier, juce::String>>> hotCueRows;

    for (auto& [name, colour] : hotCues)
        hotCueRows.push_back ({ { "cueName", name }, { "colourCode", colour } });

    // Size is written from the same array the rows come from, so the claim and the children agree:
    // Size 4 with S0 to S3.
    auto showInfo =
        withRows (MessageRecord::build (RCType::ShowInfo,
                      { { "HostName", "FOH MacBook Pro" }, { "ShowID", "12" }, { "ShowName", "Summer Night Concert" },
                          { "Size", juce::String ((int) std::size (songs)) } }),
            "S", songRows);

    auto hotCueList =
        withRows (MessageRecord::build (RCType::HotCueList, { { "Size", juce::String ((int) std::size (hotCues)) } }),
            "C", hotCueRows);

    // A bundle holding one valid cue-state envelope. It is encoded below as a whole, and the
    // receive path must drop it.
    juce::OSCBundle bundle;
    bundle.addElement (
        envelope (MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "2" } })));

    // The names match the receive test's cases. show-info-no-show carries ShowID -1, with no Size
    // and no rows.
    return {
        datagram ("show-info", showInfo),
        datagram ("show-info-no-show",
            MessageRecord::build (RCType::ShowInfo, { { "HostName", "FOH MacBook Pro" }, { "ShowID", "-1" } })),
        datagram ("cue-table",
            MessageRecord::build (RCType::CueTable,
                { { "json", DemoShow::showDocument() }, { "currentcue", "1" }, { "nextcue", "2" } })),
        datagram ("cue-state", MessageRecord::build (RCType::CueState, { { "currentcue", "2" }, { "nextcue", "0" } })),
        datagram ("transport-state",
            MessageRecord::build (RCType::TransportState,
                { { "maxpos", "240000" }, { "pos", "112345" }, { "time", "00:01:52:08" } })),
        datagram ("marker-loop-state",
            MessageRecord::build (RCType::MarkerLoopState,
                { { "songCue", "0" }, { "markerNum", "2" }, { "enabled", "1" } })),
        datagram ("hot-cue-list", hotCueList),
        datagram ("pong", MessageRecord::build (RCType::Pong, { { "t", "123456" } })),
        datagram ("pin-required", MessageRecord::build (RCType::PinRequired)),
        datagram ("pin-rejected", MessageRecord::build (RCType::PinRejected)),
        datagram ("host-disconnect", MessageRecord::build (RCType::HostDisconnect)),
        { "bundle", OscPacket::encode (bundle) },
        { "cue-state-to-a-pattern",
            OscPacket::encode (
                envelope (MessageRecord::build (RCType::CueState, { { "currentcue", "1" }, { "nextcue", "2" } }),
                    "/q*{x,ue}nt[!x-z]r?")) },
    };
}

// Line endings of each kind, duplicates with surrounding whitespace, more than eight entries,
// entries that are not IPv4 addresses, a 5000-character line, and the older single-address file's
// content.
std::vector<SeedCorpus::Seed> SeedCorpus::recentHostsSeeds()
{
    return {
        text ("current", "192.168.1.20\r\n10.0.0.5\r\n172.16.0.9"),
        text ("line-feeds", "192.168.1.20\n10.0.0.5\n"),
        text ("lone-returns", "192.168.1.20\r10.0.0.5\r"),
        text ("duplicates-and-spaces", "  10.0.0.5 \r\n10.0.0.5\r\n\t192.168.0.7\r\n\r\n"),
        text ("more-than-eight",
            "10.0.0.1\r\n10.0.0.2\r\n10.0.0.3\r\n10.0.0.4\r\n10.0.0.5\r\n10.0.0.6\r\n10.0.0.7\r\n10.0.0.8\r\n10.0.0.9"),
        text ("junk-lines", "stage-mac.local\r\n1.2.3\r\n1.2.3.4.5\r\n999.999.999.999\r\n::1\r\n10.1.1.1"),
        text ("over-long-line", juce::String::repeatedString ("9", 5000) + "\r\n10.2.2.2"),
        text ("older-file", "192.168.178.40\n"),
    };
}

// One text value per host format: colours, decimals with leading space and trailing text, a
// decimal beyond the 64-bit range, a fraction with an exponent, a boolean, JSON with escapes, a
// host name, an address, address patterns (one with a second line), and multibyte UTF-8.
std::vector<SeedCorpus::Seed> SeedCorpus::formatSeeds()
{
    return {
        text ("colour-argb", "ffff3333"),
        text ("colour-rgb-hash", "#3366ff"),
        text ("colour-transparent", "00ff0000"),
        text ("decimal", "101"),
        text ("decimal-trailing", " -42abc"),
        text ("decimal-huge", "99999999999999999999999"),
        text ("number-fraction", "-12.5e+3"),
        text ("boolean", "true"),
        text ("document",
            "[{\"cue\":0,\"songname\":\"Intro \\u00e9\",\"markers\":[{\"index\":1,\"loopActive\":false}]}]"),
        text ("document-object", "{\"a\": [1, 2.0, null, \"x\\\"y\"]}"),
        text ("host-name", "Stage-Mac.local"),
        text ("address", "192.168.1.20"),
        text ("address-pattern", "/q*{x,ue}nt[!x-z]r?"),
        text ("address-pattern-and-address", "/*/[a-]?\n/stage/q"),
        text ("utf8",
            juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa"))),
    };
}

std::vector<SeedCorpus::Seed> SeedCorpus::stageRequestSeeds()
{
    // The path prefix that carries the server's code. The seeds below use it as given, drop it,
    // change one character of it, or disguise it.
    const juce::String under = "/s/r8dq4hzt6nwb/";
    // A request's head: the request line, a Host header that defaults to the loopback port the
    // fuzz server listens on, any extra headers, and the blank line that ends the head. A body,
    // where a seed has one, is appended after.
    const auto request =
        [] (const juce::String& line, const juce::String& headers = {}, const juce::String& host = "127.0.0.1:39290")
    { return line + "\r\nHost: " + host + "\r\n" + headers + "\r\n"; };
    const auto get = [&] (const juce::String& path) { return request ("GET " + path + " HTTP/1.1"); };
    const juce::String upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";

    // A browser's text frame after the upgrade: masked, as the server requires ("hello").
    const auto handshake = request ("GET " + under + "ws HTTP/1.1", upgrade);
    // The handshake text followed by raw frame bytes in one block, so the frame arrives on the
    // same connection right after the upgrade.
    juce::MemoryBlock withFrame (handshake.toRawUTF8(), handshake.getNumBytesAsUTF8());
    // Each payload byte is XORed with the mask key 1, 2, 3, 4 in turn, the fifth byte reusing the
    // first.
    const unsigned char frame[] = { 0x81, 0x85, 1, 2, 3, 4, 'h' ^ 1, 'e' ^ 2, 'l' ^ 3, 'l' ^ 4, 'o' ^ 1 };
    withFrame.append (frame, sizeof (frame));

    // These cover the page, its script and the WebSocket with the code, and requests with no code
    // or a wrong one. They also cover bodies, an oversized header, a foreign Host, dot-dot and
    // percent-encoded paths, and two requests in one input.
    return {
        text ("page", get (under)),
        text ("page-head", request ("HEAD " + under + " HTTP/1.1", {}, "Mikes-MacBook.local.:39290")),
        text ("script", get (under + "assets/stage-1.js")),
        text ("page-by-file-name", request ("GET " + under + "stage.html?x=1 HTTP/1.0", "Connection: close\r\n")),
        text ("websocket-upgrade", handshake),
        { "websocket-upgrade-and-masked-frame", withFrame },
        text ("websocket-path-without-upgrade", get (under + "ws")),
        text ("no-code", get ("/")),
        text ("no-code-page-file", get ("/stage.html")),
        text ("wrong-code", get ("/s/r8dq4hzt6nwc/")),
        text ("post-with-body",
            request ("POST " + under + " HTTP/1.1", "Content-Length: 5\r\nContent-Type: text/plain\r\n") + "hello"),
        text ("chunked-body",
            request ("GET " + under + " HTTP/1.1", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n"),
        text ("oversized-header",
            request ("GET " + under + " HTTP/1.1", "X-Padding: " + juce::String::repeatedString ("a", 9000) + "\r\n")),
        text ("foreign-host", request ("GET " + under + " HTTP/1.1", {}, "evil.example:39290")),
        text ("dot-dot-out-of-the-site", get (under + "../../../etc/passwd")),
        text ("dot-dot-back-to-the-page", get ("/s/x/../r8dq4hzt6nwb/assets/../stage.html")),
        text ("percent-encoded-dot-dot", get (under + "%2e%2e/%2e%2e/etc/passwd")),
        text ("percent-encoded-code", get ("/s/%72%38dq4hzt6nwb/assets%2fstage-1.js")),
        text ("absolute-form-two-requests", get ("http://127.0.0.1:39290" + under) + get (under + "assets/stage-1.js")),
    };
}

// The receive seeds, then, for each datagram that reads as exactly one blob, its record bytes
// alone with a -record suffix. The bundle reads as nothing and adds no record.
std::vector<SeedCorpus::Seed> SeedCorpus::parseSeeds()
{
    auto seeds = receiveSeeds();
    // Taken before the loop because push_back grows seeds and the new entries must not be read
    // again. The loop indexes instead of iterating because push_back may reallocate.
    const auto datagrams = seeds.size();

    for (size_t i = 0; i < datagrams; ++i)
        if (auto message = OscPacket::readMessage (seeds[i].bytes.getData(), seeds[i].bytes.getSize());
            message.has_value() && message->size() == 1 && (*message)[0].isBlob())
            seeds.push_back ({ seeds[i].name + "-record", (*message)[0].getBlob() });

    return seeds;
}

// Stops at the first folder or file that cannot be written and returns false. createDirectory
// succeeds when the folder already exists, and replaceWithData overwrites, so writing over an
// earlier run works.
bool SeedCorpus::writeAll (const juce::File& folder)
{
    const std::pair<const char*, std::vector<Seed>> targets[] = { { "fuzz_receive", receiveSeeds() },
        { "fuzz_parse", parseSeeds() }, { "fuzz_recent_hosts", recentHostsSeeds() }, { "fuzz_formats", formatSeeds() },
        { "fuzz_stage_request", stageRequestSeeds() } };

    for (auto& [target, seeds] : targets)
    {
        auto targetFolder = folder.getChildFile (target);

        if (! targetFolder.createDirectory())
            return false;

        for (auto& seed : seeds)
            if (! targetFolder.getChildFile (seed.name).replaceWithData (seed.bytes.getData(), seed.bytes.getSize()))
                return false;
    }

    return true;
}
