#pragma once

#include "protocol/MessageRecord.h"

#include <functional>
#include <set>

/**
    A host as the stage simulator plays it: a small state machine with the habits operators
    meet. It answers pings (or not), connection requests (its show and cue state once paired, a
    PIN request before), PINs, and carries out Play Next, Play Prev and Fire Cue on a show of
    five songs; it may repeat its cue state every second, pair per address (and so ask again
    after the laptop's address changed), answer from its second address or slowly, and restart.
    One thread: the simulator's.
*/
class SimHost
{
public:
    struct Kind
    {
        bool repeats = false;         // its cue state every second
        bool wantsPin = false;        // "1234"
        bool pairsPerAddress = false; // a new laptop address must pair again
        bool answersPings = true;
        bool answersFromSecond = false; // its answers come from its second address
        bool slow = false;              // 300 ms before each answer
    };

    /** Sends a record to an address (the simulator's network), from one of the host's. */
    using Send = std::function<void (const juce::ValueTree& record, const juce::String& from, const juce::String& to)>;

    SimHost (Kind kind, Send send);

    static const juce::String firstAddress, secondAddress;
    static constexpr int songCount = 5;

    /** A datagram reached the host at one of its addresses. Returns whether it was a command
        the host carried out. */
    bool receive (const juce::ValueTree& record, const juce::String& at, const juce::String& from, juce::uint32 nowMs);

    /** The second that passes: a host that repeats says its cue state again. */
    void everySecond (juce::uint32 nowMs);

    /** The host's process ends (saying goodbye first, or not) and comes back `downMs` later,
        remembering its pairings or not. */
    void goDown (bool sayGoodbye);
    void comeBack (bool keepsPairing, juce::uint32 nowMs);

    bool isUp() const noexcept { return up; }
    const Kind& getKind() const noexcept { return kind; }

    int current = 0, next = 1;
    static constexpr int showId = 42;
    juce::uint32 lastChangeMs = 0; // when its cue state last changed

    /** The address it last heard the laptop at, where its answers go. */
    juce::String remoteAddress;

    /** Whether the host is reached at an address (its first goes dead when the host moves). */
    bool isLiveAt (const juce::String& address) const
    {
        return (firstLive && address == firstAddress) || address == secondAddress;
    }

    bool firstLive = true;

    /** Whether a laptop at this address may command the host. */
    bool isPaired (const juce::String& remote) const;

private:
    void answer (const juce::ValueTree& record, const juce::String& at);
    void announce (const juce::String& at);
    juce::ValueTree cueState();
    void moveTo (int cue, juce::uint32 nowMs);

    Kind kind;
    Send send;
    juce::ValueTree showInfo, lastCueState; // made once, and again when the cue state changes
    std::pair<int, int> lastCueStateOf { -1, -1 };
    bool up = true;
    std::set<juce::String> paired; // laptop addresses (all of them once a host pairs by PIN alone)
    bool pairedAny = false;
    juce::String lastAt = firstAddress;
};
