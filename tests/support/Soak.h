#pragma once

#include <cstdlib>
#include <cstring>

/** How long a soak runs: what shows its figure with confidence in the suite, its full length
    where make bench asks for it (QUENTARO_FULL_SOAK=1) and prints the figures. */
template <typename Length>
Length soakLength (Length inSuite, Length full)
{
    const auto* asked = std::getenv ("QUENTARO_FULL_SOAK");
    return asked != nullptr && std::strcmp (asked, "1") == 0 ? full : inSuite;
}
