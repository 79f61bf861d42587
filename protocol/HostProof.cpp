#include "protocol/HostProof.h"

#include "protocol/MessageRecord.h"

#include <random>

juce::int64 HostProof::nextPingStamp (juce::uint32 counterNow)
{
    // The system's random source, not a generator seeded from the time, which could be guessed.
    // Never zero above the counter's bits, so no stamp is 0 and every one is positive.
    std::random_device source;
    const auto unpredictable = (juce::int64) ((source() & 0x7fffffffu) | 1u);
    const auto stamp = (unpredictable << 32) | (juce::int64) counterNow;

    const std::lock_guard<std::mutex> guard (lock);
    stamps[nextSlot] = stamp;
    nextSlot = (nextSlot + 1) % stamps.size();
    return stamp;
}

bool HostProof::proves (const juce::ValueTree& record) const
{
    if (MessageRecord::integer (record, MessageRecord::rcType) != (int) RCType::Pong || ! record.hasProperty ("t"))
        return false;

    const auto echoed = MessageRecord::integer64 (record, "t");

    if (echoed == 0)
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    return std::find (stamps.begin(), stamps.end(), echoed) != stamps.end();
}
