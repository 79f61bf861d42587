/*
 * Checks that only strict dotted-quad IPv4 text is taken as numeric without the resolver, that
 * names resolve through the system, and that retry waits grow with failures up to a cap.
 */
#include "protocol/HostLookup.h"

#include <gtest/gtest.h>

TEST (HostLookup, OnlyDottedIPv4TextIsTakenWithoutALookup)
{
    struct Case
    {
        const char* text;
        const char* numeric;
    };

    const Case cases[] = {
        { "10.0.0.5", "10.0.0.5" },
        { "255.255.255.255", "255.255.255.255" },
        { "192.168.1.256", "" }, // looks like an address, is a name to the resolver
        { "1.2.3", "" },
        { "1.2.3.4.5", "" },
        { "01.2.3.4", "" },
        { " 10.0.0.5", "" },
        { "stage-mac.local", "" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (HostLookup::numericIPv4 (c.text), c.numeric) << c.text;
}

TEST (HostLookup, NamesResolveThroughTheSystemAndRetriesWaitLongerEachTime)
{
    EXPECT_EQ (HostLookup::resolveIPv4 ("10.0.0.5"), "10.0.0.5");
    EXPECT_EQ (HostLookup::resolveIPv4 ("localhost"), "127.0.0.1"); // from the hosts file

    // Waits double from 1000 ms with each failure (five failures give 16000) and hold at 30000
    // from six on, where doubling would give 32000.
    const std::pair<int, int> delays[] = { { 1, 1000 }, { 2, 2000 }, { 3, 4000 }, { 5, 16000 }, { 6, 30000 },
        { 40, 30000 } };

    for (auto [failures, delay] : delays)
        EXPECT_EQ (HostLookup::retryDelayMs (failures), delay) << failures;
}
