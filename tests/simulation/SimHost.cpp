/*
 * Plays one simulated host. The simulator calls receive for each datagram. receive ignores it
 * while the host is down or the address is dead, then remembers who sent it and where, and
 * dispatches on the record type. Every answer goes out through send to the remembered laptop
 * address, so answers, the repeat timer and the goodbye all depend on the last datagram received.
 * Records are built once and cached until the show or cue state changes. goDown and comeBack
 * bracket a restart.
 */
#include "SimHost.h"

const juce::String SimHost::firstAddress { "10.0.1.1" };
const juce::String SimHost::secondAddress { "10.0.1.2" };

SimHost::SimHost (Kind kindToUse, Send sendToUse) : kind (kindToUse), send (std::move (sendToUse)) {}

// Without a PIN every laptop counts as paired. Per-address hosts look the address up. Otherwise
// one correct PIN from any address pairs them all.
bool SimHost::isPaired (const juce::String& remote) const
{
    if (! kind.wantsPin)
        return true;

    return kind.pairsPerAddress ? paired.count (remote) > 0 : pairedAny;
}

// The answer leaves from the second address when the host is set to answer from it, else from the
// address the datagram reached. A dead first address falls back to the second.
void SimHost::answer (const juce::ValueTree& record, const juce::String& at)
{
    // From an address it still has: one gone dead sends nothing.
    auto from = kind.answersFromSecond ? secondAddress : at;

    if (! isLiveAt (from))
        from = secondAddress;

    send (record, from, remoteAddress);
}

// The cache starts at {-1, -1}, which no state matches, so the first call always builds the
// record.
juce::ValueTree SimHost::cueState()
{
    // Records are shared, never changed once sent: a cue state is made once per state.
    if (lastCueStateOf != std::make_pair (current, next))
    {
        lastCueStateOf = { current, next };
        lastCueState = MessageRecord::build (RCType::CueState,
            { { "currentcue", juce::String (current) }, { "nextcue", juce::String (next) } });
    }

    return lastCueState;
}

// The show record is built on first use with one child row per song. The show goes out before the
// cue state.
void SimHost::announce (const juce::String& at)
{
    if (! showInfo.isValid())
    {
        showInfo = MessageRecord::build (RCType::ShowInfo,
            { { "HostName", "Stage" }, { "ShowID", juce::String (showId) }, { "ShowName", "Gala" },
                { "Size", juce::String (songCount) } });

        for (int i = 0; i < songCount; ++i)
        {
            juce::ValueTree row ("S" + juce::String (i));
            row.setProperty ("SID", juce::String (i), nullptr);
            row.setProperty ("SN", "Song " + juce::String (i), nullptr);
            showInfo.appendChild (row, nullptr);
        }
    }

    answer (showInfo, at);
    answer (cueState(), at);
}

// Clamps into the show. With five songs, cue 7 gives current 4 and next 4; Play Prev at cue 0 asks
// for −1 and lands on 0 with next 1.
void SimHost::moveTo (int cue, juce::uint32 nowMs)
{
    current = juce::jlimit (0, songCount - 1, cue);
    next = juce::jmin (songCount - 1, current + 1);
    lastChangeMs = nowMs;
    answer (cueState(), lastAt);
}

// The down and dead-address check comes before remoteAddress is updated, so an ignored datagram
// never redirects later answers. Returns true only for a move command from a paired laptop.
bool SimHost::receive (const juce::ValueTree& record, const juce::String& at, const juce::String& from,
    juce::uint32 nowMs)
{
    if (! up || ! isLiveAt (at))
        return false;

    remoteAddress = from;
    lastAt = at;
    const auto type = (RCType) MessageRecord::integer (record, MessageRecord::rcType);

    switch (type)
    {
        case RCType::Ping:
            if (kind.answersPings)
                answer (MessageRecord::build (RCType::Pong, { { "t", MessageRecord::text (record, "t") } }), at);
            return false;

        case RCType::ConnectRequest:
            if (isPaired (from))
                announce (at);
            else
                answer (MessageRecord::build (RCType::PinRequired), at);
            return false;

        case RCType::SubmitPin:
            if (MessageRecord::text (record, "Pin") == "1234")
            {
                paired.insert (from);
                pairedAny = true;
                announce (at);
            }
            else
            {
                answer (MessageRecord::build (RCType::PinRejected), at);
            }
            return false;

        case RCType::PlayNext:
        case RCType::PlayPrev:
        case RCType::FireCue:
        {
            if (! isPaired (from))
                return false;

            const auto cue = type == RCType::PlayNext ? next
                : type == RCType::PlayPrev            ? current - 1
                                                      : MessageRecord::integer (record, "cue");
            moveTo (cue, nowMs);
            return true;
        }

        default: return false;
    }
}

// Repeats only once a paired laptop has been heard, sending to the last address the host was
// reached at.
void SimHost::everySecond (juce::uint32)
{
    if (up && kind.repeats && remoteAddress.isNotEmpty() && isPaired (remoteAddress))
        answer (cueState(), lastAt);
}

void SimHost::goDown (bool sayGoodbye)
{
    // A goodbye needs the host to be up and to have heard a laptop, so calling goDown twice sends
    // at most one.
    if (sayGoodbye && up && remoteAddress.isNotEmpty())
        answer (MessageRecord::build (RCType::HostDisconnect), lastAt);

    up = false;
}

void SimHost::comeBack (bool keepsPairing, juce::uint32 nowMs)
{
    up = true;

    // Forgetting its pairings also resets the show to cue 0 with next 1 and stamps the change
    // time. Keeping them leaves the cue state as it was.
    if (! keepsPairing)
    {
        paired.clear();
        pairedAny = false;
        current = 0;
        next = 1;
        lastChangeMs = nowMs;
    }
}
