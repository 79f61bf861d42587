/*
 * Wraps a ClientCore and plays the program's part around it. connect builds a fresh core wired to
 * the injected clock and the laptop address. The core reports back through the listener and outlet
 * overrides, which update the status, the PIN card, the show screen and the tick and poll due
 * times. The stage calls receive for each datagram and calls runDue whenever nextDueMs comes up. A
 * core ended inside its own call is parked in retired and freed at the next receive or runDue, and
 * cue states that arrive before the show screen is up are held until it shows.
 */
#include "SimRemote.h"

SimRemote::SimRemote (Send send, Clock clockToUse) : sendDatagram (std::move (send)), clock (std::move (clockToUse)) {}

SimRemote::~SimRemote() = default;

//==============================================================================
void SimRemote::connect (const juce::String& address, const juce::StringArray& listedNow)
{
    // As the program's connection start does: a new core, aimed at the address, hello and a
    // request at once, the first tick 100 ms later, the status poll running.
    endSession();
    listed = listedNow;
    heldCueState.reset();
    show.forgetHostsAnswers();

    if (onFreshShow != nullptr)
        onFreshShow();
    // A new connection leaves both the demo and the show screen.
    showScreenShown = demo = false;

    ClientCore::Outlet& outlet = *this;
    ClientListener& listener = *this;
    core = std::make_unique<ClientCore> (listener, outlet);
    // The core's clock counts whole seconds, and msIntoSecond gives the remainder: at 5001234 ms
    // these are 5001 and 234.
    core->clock = [this] { return (juce::int32) (clock() / 1000); };
    core->millisecondClock = clock;
    core->msIntoSecond = [this] { return clock() % 1000; };
    core->localInterfaces = [this] { return juce::StringArray (laptopAddress); };
    core->routeToHost = [this] (const juce::String&) { return laptopAddress; };
    core->localAddress = laptopAddress;

    aimedAt = address;
    core->start (address);
    core->sendHello();
    core->sendConnectRequest();
    // Both timers are armed here, so nextDueMs reports them from the start: the first tick one
    // busy interval away, and the poll statusPollMs (500 ms) away.
    tickDueMs = clock() + ConnectionMachine::busyTickMs;
    pollDueMs = clock() + statusPollMs;
    status = ConnectionStatus::connecting;
}

void SimRemote::endSession()
{
    if (core != nullptr)
        core->end();

    // The host's goodbye ends the session inside the core's own call: it goes after that.
    retired = std::move (core);
    // Proven addresses last for one session only, so a new core has to see each of them proven
    // again.
    proven.clear();
    aimedAt.clear();
    tickDueMs.reset();
    pollDueMs.reset();
    pinCardShown = false;
}

void SimRemote::disconnect()
{
    // The operator's Disconnect, and the PIN card's Cancel.
    endSession();
    show.clearSession();
    showScreenShown = false;
    status = ConnectionStatus::noConnection;
}

void SimRemote::startDemo()
{
    endSession();
    show.clearSession();
    showScreenShown = demo = true;
}

void SimRemote::typePin (const juce::String& pin)
{
    // Ignored unless a core exists and the PIN card is showing.
    if (core == nullptr || ! pinCardShown)
        return;

    core->submitPin (pin);
    status = ConnectionStatus::verifyingPin;
}

void SimRemote::press (Command command, int cue)
{
    if (core == nullptr || ! showScreenShown)
        return;

    const auto now = clock();
    using C = CommandConfirmation::Command;

    switch (command)
    {
        case Command::playNext:
            core->send (RCType::PlayNext);
            show.commandConfirmation.sent (C::playNext, show.cues(), now, show.roundTripMs);
            break;

        case Command::playPrev:
            core->send (RCType::PlayPrev);
            show.commandConfirmation.sent (C::playPrev, show.cues(), now, show.roundTripMs);
            break;

        case Command::fireCue:
            core->send (RCType::FireCue, { { "cue", juce::String (cue) } });
            show.commandConfirmation.sent (C::fireCue, show.cues(), now, show.roundTripMs, cue);
            break;

        case Command::nextCueDown:
        {
            // Moves the next cue one down, capped at the last song. With 5 songs and nextCue 4 it
            // stays 4. With no songs, chosen is -1 and nothing is sent.
            const auto chosen = juce::jmin (show.songCount() - 1, show.nextCue + 1);

            if (chosen >= 0)
            {
                show.setNextCue (chosen);
                core->sendNextCue (chosen);
            }

            // Returns before the wake-up below, because this path registers nothing with
            // commandConfirmation.
            return;
        }
    }

    // Pulls the tick in to when the command's confirmation can next change, so a missing answer is
    // flagged on time.
    if (const auto due = show.commandConfirmation.nextChangeInMs (now))
        wakeWithin (*due);
}

//==============================================================================
bool SimRemote::takes (const juce::ValueTree& record, const juce::String& from)
{
    // The address in use, the listed addresses and those already proven pass without the record
    // being looked at. Any other address passes only when the core says this record proves the
    // host, and from then on it is remembered.
    if (from == aimedAt || listed.contains (from) || proven.contains (from))
        return true;

    if (! core->provesHost (record))
        return false;

    proven.add (from);
    return true;
}

void SimRemote::receive (const juce::ValueTree& record, const juce::String& from, const juce::String& to)
{
    // The retired core is freed here, where none of its calls can still be on the stack.
    retired.reset();

    // Datagrams addressed to an earlier laptop address are dropped once the laptop has moved.
    if (core == nullptr || to != laptopAddress || ! takes (record, from))
        return;

    if (onHeard != nullptr)
        onHeard (record, from);

    core->receive (record, from);
}

void SimRemote::runDue()
{
    retired.reset();
    const auto now = clock();

    // tickDueMs is cleared before the tick, so a wakeWithin during the tick can arm a time. A
    // returned interval replaces that time, and a core ended during the tick arms nothing new.
    if (core != nullptr && tickDueMs.has_value() && ConnectionMachine::isDue (*tickDueMs, now))
    {
        tickDueMs.reset();

        if (const auto next = core->tick(); next.has_value() && core != nullptr)
            tickDueMs = now + *next;
    }

    if (core != nullptr && pollDueMs.has_value() && ConnectionMachine::isDue (*pollDueMs, now))
    {
        // The poll is re-armed before it runs, so statusPoll can cancel it by resetting pollDueMs.
        pollDueMs = now + statusPollMs;
        statusPoll();
    }
}

std::optional<juce::uint32> SimRemote::nextDueMs() const
{
    std::optional<juce::uint32> next;

    // Earlier is judged by the signed difference, which stays right across uint32 wraparound. For
    // example, due 5 against next 0xFFFFFFF0 gives +21, so 5 counts as the later time.
    for (const auto& due : { tickDueMs, pollDueMs })
        if (due.has_value() && (! next.has_value() || (juce::int32) (*due - *next) < 0))
            next = due;

    return next;
}

void SimRemote::statusPoll()
{
    // followHost may name an address to move to, and onMove reports each such move to the stage.
    const auto step = core->followHost (listed, pinCardShown);

    if (step.moveTo.isNotEmpty() && onMove != nullptr)
        onMove (step.moveTo);

    switch (core->connection.state)
    {
        case ConnectionMachine::State::showLoaded:
            if (! showScreenShown)
            {
                showScreenShown = true;

                // A cue state held while the show screen was down is applied once, as the screen
                // comes up.
                if (auto held = std::exchange (heldCueState, {}))
                    applyCueState (*held);
            }

            // On the show screen with the host answering where it is talked to, nothing
            // changes but by the core's statuses, which start the poll again.
            if (core->isHostSettled())
                pollDueMs.reset();

            return;

        case ConnectionMachine::State::waitingForShow: status = ConnectionStatus::waitingForShow; break;

        case ConnectionMachine::State::searching:
            if (! core->isAskingForPin())
                status = ConnectionStatus::hostNotFound;
            break;
    }

    // Off the show screen, getLoadedShowId reports -1 to the core.
    if (! showScreenShown)
        show.showId = -1;
}

//==============================================================================
void SimRemote::send (const juce::ValueTree& record)
{
    // Nothing goes out until an address is aimed at, and endSession clears that address.
    if (aimedAt.isEmpty())
        return;

    auto stamped = record;

    // Each outgoing record is stamped with the local address the core holds.
    if (core != nullptr && core->localAddress.isNotEmpty())
        stamped.setProperty (MessageRecord::ip, core->localAddress, nullptr);

    sendDatagram (stamped, laptopAddress, aimedAt);
}

bool SimRemote::aimAt (const juce::String& hostText)
{
    aimedAt = hostText;
    return true;
}

void SimRemote::wakeWithin (juce::uint32 ms)
{
    if (core == nullptr)
        return;

    // Can only bring the tick earlier; a wake later than the armed one is ignored. The comparison
    // uses the signed difference to survive wraparound.
    const auto due = clock() + ms;

    if (! tickDueMs.has_value() || (juce::int32) (due - *tickDueMs) < 0)
        tickDueMs = due;
}

std::optional<juce::uint32> SimRemote::hostTick (juce::uint32 nowMs, juce::uint32)
{
    // As the show screen's tick: a next cue the host did not take goes back to the host's, a
    // command its state does not confirm is flagged.
    if (show.nextCueConfirmation.tick (nowMs) && show.hostNextCue.has_value() && show.nextCue != *show.hostNextCue)
        show.setNextCue (*show.hostNextCue);

    show.commandConfirmation.tick (nowMs);

    if (show.askHostNow (nowMs))
        core->askForHostState();

    std::optional<juce::uint32> next;

    // The next wake is the soonest of the three timers that report one. It is none when all three
    // are idle.
    for (const auto other : { show.nextCueConfirmation.nextChangeInMs (nowMs),
             show.commandConfirmation.nextChangeInMs (nowMs), show.nextAskInMs (nowMs) })
        if (other.has_value())
            next = next.has_value() ? juce::jmin (*next, *other) : *other;

    return next;
}

void SimRemote::connectionStatusChanged (ConnectionStatus newStatus)
{
    status = newStatus;

    // As the program: anything but a host that answers has the status poll follow it again.
    if (newStatus != ConnectionStatus::connected && core != nullptr && ! pollDueMs.has_value())
        pollDueMs = clock() + statusPollMs;
}

void SimRemote::nextCueSent (int cue)
{
    show.nextCueConfirmation.sent (cue, clock());
    // Pulls the tick in to when the host should have answered the next cue.
    wakeWithin (NextCueConfirmation::answerWithinMs);
}

void SimRemote::pinRequired()
{
    status = ConnectionStatus::pinRequired;
    pinCardShown = true;
}

void SimRemote::hostDisconnected()
{
    disconnect();
    status = ConnectionStatus::disconnectedByHost;
}

void SimRemote::hostAnnounced (const HostMessages::ShowInfo&)
{
    show.announced (clock());

    if (const auto due = show.nextAskInMs (clock()))
        wakeWithin (*due);

    // An announcement from the host takes the PIN card down.
    pinCardShown = false;
}

void SimRemote::showLoaded (const HostMessages::ShowInfo& info, std::vector<HostMessages::Song> songs)
{
    show.load (info.showId, std::move (songs), clock());
    showScreenShown = true;

    if (onFreshShow != nullptr)
        onFreshShow();

    // std::exchange empties heldCueState as the state is applied, so a held record is applied at
    // most once.
    if (auto held = std::exchange (heldCueState, {}))
        applyCueState (*held);
}

void SimRemote::cueStateReceived (const HostMessages::CueState& state)
{
    // Until the show screen is up, only the latest cue state is kept; each new one replaces the
    // one before.
    if (showScreenShown)
        applyCueState (state);
    else
        heldCueState = state;
}

void SimRemote::applyCueState (const HostMessages::CueState& state)
{
    const auto flaggedBefore = show.commandConfirmation.isFlagged();
    show.applyCueState (state.current, state.next, clock());

    if (onCueStateApplied != nullptr)
        onCueStateApplied (state.current, state.next, flaggedBefore);
}
