#include "protocol/HostProof.h"

#include "protocol/MessageRecord.h"

#include <random>

juce::int64 HostProof::nextPingStamp (juce::uint32 counterNow, const juce::String& destination)
{
    // The system's random source, not a generator seeded from the time, which could be guessed.
    // Never zero above the counter's bits, so no stamp is 0 and every one is positive.
    std::random_device source;
    const auto unpredictable = (juce::int64) ((source() & 0x7fffffffu) | 1u);
    const auto stamp = (unpredictable << 32) | (juce::int64) counterNow;

    const std::lock_guard<std::mutex> guard (lock);
    sent[nextSlot] = { stamp, destination, false };
    nextSlot = (nextSlot + 1) % sent.size();
    return stamp;
}

const HostProof::Sent* HostProof::find (const juce::ValueTree& record) const
{
    if (MessageRecord::integer (record, MessageRecord::rcType) != (int) RCType::Pong || ! record.hasProperty ("t"))
        return nullptr;

    const auto echoed = MessageRecord::integer64 (record, "t");

    if (echoed == 0)
        return nullptr;

    for (auto& slot : sent)
        if (slot.stamp == echoed)
            return &slot;

    return nullptr;
}

bool HostProof::proves (const juce::ValueTree& record)
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* slot = const_cast<Sent*> (find (record));

    if (slot == nullptr || slot->provedAnAddress)
        return false;

    slot->provedAnAddress = true;
    return true;
}

juce::String HostProof::destinationOf (const juce::ValueTree& record) const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* slot = find (record);
    return slot != nullptr ? slot->destination : juce::String();
}
