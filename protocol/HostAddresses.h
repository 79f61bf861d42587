#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/**
    Which of the host's addresses the remote talks to. An address answers when a pong comes back
    echoing a ping that went to it; that, and nothing else, says the address reaches the host (a
    record from an address that still lists it, an old lease, says nothing about where commands
    go). The remote moves to another address discovery lists for the host only when the one in
    use has not answered for moveAfterSilentMs (a brief Wi-Fi drop keeps the address), prefers
    the addresses that answered most recently, and goes back when the new one does not answer
    within trialMs. Plain logic, message thread: the caller gives a steady millisecond clock.
*/
class HostAddresses
{
public:
    static constexpr juce::uint32 moveAfterSilentMs = 5000;
    static constexpr juce::uint32 trialMs = 3000;

    /** Once every listed address has been tried in a silence, the next move waits this long
        after the last one and is not taken back: a host gone from all of them costs a socket
        and a saved connection every half minute, not every few seconds. */
    static constexpr juce::uint32 retryTriedAfterMs = 30000;

    /** A connection (or a move the operator made) starts at this address. */
    void start (const juce::String& address, juce::uint32 nowMs);

    /** A pong echoed a ping that went to this address. */
    void answered (const juce::String& address, juce::uint32 nowMs);

    /** What to do now, given the addresses discovery lists for the host (empty for a host given
        by address: nowhere to move to) and whether moving is held off (the PIN card is up). */
    struct Step
    {
        juce::String moveTo;    // empty: stay
        juce::String confirmed; // an address a move went to has answered: the host is there now
    };

    Step step (juce::uint32 nowMs, const juce::StringArray& listed, bool holdOff);

    const juce::String& inUse() const noexcept { return current; }

    /** Whether a move waits for the new address's first answer. */
    bool isOnTrial() const noexcept { return onTrial; }

    /** Whether the address in use has answered within the given time. */
    bool answeredWithin (juce::uint32 nowMs, juce::uint32 periodMs) const;

private:
    std::optional<juce::uint32> lastAnswer (const juce::String& address) const;
    juce::String choose (const juce::StringArray& listed) const;
    void moveTo (const juce::String& address, juce::uint32 nowMs);

    juce::String current, previous;
    juce::uint32 movedAtMs = 0;
    bool onTrial = false, goesBackAfterTrial = true;
    std::map<juce::String, juce::uint32> answers; // address -> when it last answered
    juce::StringArray triedInThisSilence;         // moves that did not answer, since the last answer
};
