/*
 * Tests the pure helpers behind the client's messages. They cover how the local address to
 * announce is picked from the interface list and the kernel's route, and how positions, device
 * names and ping latency are written. They also cover how numbered child rows are gathered from a
 * record. Each test runs a table of inputs and prints the input on failure.
 */
#include "protocol/MessageFormat.h"
#include "protocol/LocalAddress.h"
#include "protocol/MessageRecord.h"

#include "support/TestNetwork.h"

#include <gtest/gtest.h>

TEST (LocalAddress, PrefersTheHostsNetworkThenAnyNonLoopbackAddress)
{
    struct Case
    {
        const char* host;
        juce::StringArray interfaces;
        const char* expected;
    };

    const Case cases[] = {
        { "192.168.1.20", { "127.0.0.1", "10.0.0.5", "192.168.1.7" }, "192.168.1.7" },
        { "192.168.1.20", { "127.0.0.1", "10.0.0.5" }, "10.0.0.5" },
        { "192.168.1.20", { "127.0.0.1" }, "127.0.0.1" },
        { "192.168.1.20", {}, "127.0.0.1" },
        { "192.168.1.20", { "127.0.0.1", "192.168.10.7", "192.168.1.9" }, "192.168.1.9" },
        { "127.0.0.1", { "127.0.0.1", "10.0.0.5" }, "10.0.0.5" },
        { "10.0.0.1", { "0.0.0.0", "10.0.0.5" }, "10.0.0.5" },
        { "stagehost", { "127.0.0.1", "172.16.0.3" }, "172.16.0.3" },
        { ".local", { "127.0.0.1", "172.16.0.3" }, "172.16.0.3" },
        { "stage.lan", { "127.0.0.1", "10.9.9.9" }, "10.9.9.9" },
        { "192.168.1.20", { "127.0.1.1" }, "127.0.1.1" },
    };

    for (auto& c : cases)
        EXPECT_EQ (LocalAddress::choose (c.host, c.interfaces), c.expected)
            << c.host << " from " << c.interfaces.joinIntoString (",");
}

TEST (LocalAddress, TheRouteToTheHostDecidesWhereThereIsOne)
{
    struct Case
    {
        const char* host;
        juce::StringArray interfaces;
        const char* route;
        const char* expected;
    };

    // Two interfaces on one /24 (a second Wi-Fi, a USB Ethernet on a network numbered alike),
    // and a network wider than a /24: only the route knows.
    const Case cases[] = {
        { "192.168.1.20", { "192.168.1.7", "192.168.1.9" }, "192.168.1.9", "192.168.1.9" },
        { "10.0.4.20", { "10.0.9.5", "172.16.0.3" }, "10.0.9.5", "10.0.9.5" },
        { "192.168.1.20", { "192.168.1.7", "192.168.1.9" }, "", "192.168.1.7" }, // no route: the old rule
        { "192.168.1.20", { "127.0.0.1", "10.0.0.5" }, "0.0.0.0", "10.0.0.5" },  // not an address
    };

    for (auto& c : cases)
        EXPECT_EQ (LocalAddress::choose (c.host, c.interfaces, c.route), c.expected) << c.host << " via " << c.route;
}

TEST (LocalAddress, TheRouteIsTheKernelsOrNone)
{
    // In the tests' private network only loopback exists.
    REQUIRE_PRIVATE_NETWORK();

    // routeTo gives the source address the kernel would use, so a 127.x destination leaves from
    // 127.0.0.1. An unroutable address, a name or an octet above 255 gives empty text.
    EXPECT_EQ (LocalAddress::routeTo ("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ (LocalAddress::routeTo ("127.0.0.9"), "127.0.0.1");
    EXPECT_EQ (LocalAddress::routeTo ("10.99.0.1"), "") << "no route";
    EXPECT_EQ (LocalAddress::routeTo ("stage.local"), "") << "not an address";
    EXPECT_EQ (LocalAddress::routeTo ("999.1.1.1"), "");
}

TEST (LocalAddress, ANetworkIsAnyAddressButLoopbackAndTheUnspecified)
{
    struct Case
    {
        juce::StringArray interfaces;
        bool network;
    };

    for (auto& c : { Case { {}, false }, Case { { "127.0.0.1" }, false }, Case { { "127.0.1.1", "0.0.0.0" }, false },
             Case { { "127.0.0.1", "10.211.0.1" }, true }, Case { { "192.168.1.7" }, true } })
        EXPECT_EQ (LocalAddress::hasNetwork (c.interfaces), c.network) << c.interfaces.joinIntoString (",");
}

TEST (MessageFormat, PositionsAreWrittenLikePrintfG)
{
    struct Case
    {
        double value;
        const char* text;
    };

    // As with %g, six significant digits are kept, and the exponent form is used once the exponent
    // is below -4 or reaches 6. So 999999 stays whole, while 1234567 rounds to 1.23457e+06.
    const Case cases[] = {
        { 0.0, "0" },
        { 1500.0, "1500" },
        { 12.5, "12.5" },
        { 123456.0, "123456" },
        { 999999.0, "999999" },
        { 1000000.0, "1e+06" },
        { 1234567.0, "1.23457e+06" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { -2.25, "-2.25" },
        { 1.0 / 3.0, "0.333333" },
    };

    for (auto& c : cases)
        EXPECT_EQ (MessageFormat::position (c.value), c.text) << c.value;
}

TEST (MessageFormat, DeviceNameIsCutBeforeDotLocal)
{
    struct Case
    {
        const char* bytes;
        const char* name;
    };

    // Both .local and .localdomain are cut in any letter case, while other suffixes stay; .local
    // alone leaves nothing.
    const Case cases[] = {
        { "stage-mac", "stage-mac" }, { "stage-mac.local", "stage-mac" }, { "Stage-Mac.LOCAL", "Stage-Mac" },
        { "desk.localdomain", "desk" }, { "desk.lan", "desk.lan" }, { ".local", "" }, { "", "" },
        { "caf\xc3\xa9", "caf\xc3\x83\xc2\xa9" }, // each byte becomes one character
    };

    for (auto& c : cases)
        EXPECT_EQ (MessageFormat::deviceName (c.bytes, 255), juce::String (juce::CharPointer_UTF8 (c.name))) << c.bytes;

    // The length limit stops reading after three bytes, so a buffer with no terminating zero still
    // gives abc.
    const char unterminated[4] = { 'a', 'b', 'c', 'd' };
    EXPECT_EQ (MessageFormat::deviceName (unterminated, 3), "abc");
}

TEST (MessageFormat, LatencyWrapsInThirtyTwoBitsAndNeverGoesNegative)
{
    // Latency is the low 32 bits of now minus the ping's stamp, floored at zero. For example, 5
    // minus 4294967291 wraps to 10, and a stamp of 2^32 + 990 counts as 990.
    EXPECT_EQ (MessageFormat::latency (1000, 990), 10);
    EXPECT_EQ (MessageFormat::latency (1000, 1000), 0);
    EXPECT_EQ (MessageFormat::latency (1000, 1001), 0);
    EXPECT_EQ (MessageFormat::latency (5, 4294967291LL), 10);         // the counter wrapped
    EXPECT_EQ (MessageFormat::latency (1000, (1LL << 32) + 990), 10); // only the low bits count
    EXPECT_EQ (MessageFormat::latency (1000, 0), 1000);               // no "t" at all
}

TEST (MessageRecordChildren, NumberedChildrenInOrderWithGapsEmpty)
{
    juce::ValueTree tree ("QUENTARO");

    for (auto* name : { "S2", "S0", "S07", "S+1", "X1", "S0", "S", "S3" })
    {
        juce::ValueTree child (name);
        child.setProperty ("n", tree.getNumChildren(), nullptr);
        tree.appendChild (child, nullptr);
    }

    // Only children named S plus a plain decimal index count, so S07, S+1 and S are skipped. The
    // first of the two S0 wins, the absent S1 leaves an invalid slot, and S3 lies past the count.
    auto rows = MessageRecord::numberedChildren (tree, "S", 3);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ ((int) rows[0].getProperty ("n"), 1); // the first "S0"
    EXPECT_FALSE (rows[1].isValid());
    EXPECT_EQ ((int) rows[2].getProperty ("n"), 0);

    EXPECT_TRUE (MessageRecord::numberedChildren (tree, "S", 0).empty());
    EXPECT_TRUE (MessageRecord::numberedChildren (tree, "S", -5).empty());
}
