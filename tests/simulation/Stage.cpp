/*
 * Plays one schedule against a SimHost and a SimRemote over one SimNetwork, all driven by a single
 * virtual clock. The constructor's callbacks send each side's records through the network, write
 * traffic into the trace, and record when the remote sent and heard records. run queues every step
 * and the host's per-second work. It then interleaves the network's next event with the remote's
 * next due time, and after each one lets the operator react and judges the checks, until a failure
 * or the schedule's end. Each upset calls disturbed, which moves cleanSinceMs to the end of that
 * upset.
 */
#include "Stage.h"

const juce::String Stage::strangerAddress { "10.0.9.9" };

Stage::Stage (const Schedule& scheduleToPlay, bool keep)
    : schedule (scheduleToPlay), net (scheduleToPlay.seed),
      host (scheduleToPlay.host,
          [this] (const juce::ValueTree& record, const juce::String& from, const juce::String& to)
          {
              if (keepTrace)
                  note ("host > " + to + " from " + from + ": "
                      + juce::String (MessageRecord::integer (record, MessageRecord::rcType)));

              // The host's records toward the remote carry an extra 300 ms of delay when the
              // host's kind is slow.
              net.send ({ record, from, to }, false, host.getKind().slow ? 300u : 0u);
          }),
      remote (
          [this] (const juce::ValueTree& record, const juce::String& from, const juce::String& to)
          {
              const auto type = MessageRecord::integer (record, MessageRecord::rcType);
              if (keepTrace)
                  note ("remote > " + to + ": " + juce::String (type));

              // The remote's own traffic (the operator's commands go whenever they are given).
              const auto own = type != (int) RCType::PlayNext && type != (int) RCType::PlayPrev
                  && type != (int) RCType::FireCue && type != (int) RCType::SetNextCue;

              // sentTimes and lastSentMs therefore track only traffic the remote chooses to send,
              // not commands the schedule forces.
              if (own)
              {
                  sentTimes.push_back (net.now());
                  lastSentMs = net.now();
              }

              // Counts PIN submissions, so deliverToRemote can tell whether a PIN went out in
              // answer to a PinRequired.
              submitPinsSent += type == (int) RCType::SubmitPin ? 1 : 0;
              net.send ({ record, from, to }, true);
          },
          [this] { return net.now(); }),
      keepTrace (keep)
{
    listedCount = schedule.listedAtStart;
    // The network calls back here for each arrival, and the direction picks which side receives
    // it.
    net.deliver = [this] (const SimNetwork::Datagram& d, bool towardHost)
    {
        if (towardHost)
            deliverToHost (d);
        else
            deliverToRemote (d);
    };
    remote.onHeard = [this] (const juce::ValueTree& record, const juce::String& from)
    {
        // Any record from the stranger's address that gets past the remote's filter is a failure
        // at once.
        if (from == strangerAddress)
            fail ("stranger-heard", "a record from " + from + " reached the show");

        lastHeardMs = net.now();
        ++recordsHeard;

        // The address in use answered: a record from it, or a pong (the remote pings only there).
        if (from == remote.destinationAddress()
            || MessageRecord::integer (record, MessageRecord::rcType) == (int) RCType::Pong)
            inUseAnsweredMs = net.now();
    };
    remote.onMove = [this] (const juce::String& to) { moved (to); };
    // A fresh connection or show clears lastApplied, so no cue state from before carries over.
    remote.onFreshShow = [this] { lastApplied.reset(); };
    remote.onCueStateApplied = [this] (int current, int next, bool flaggedBefore)
    { cueStateApplied (current, next, flaggedBefore); };
}

void Stage::note (const juce::String& line)
{
    // Each trace line starts with the milliseconds since the start, padded to 7 places.
    if (keepTrace)
        lines.push_back (juce::String (sinceStart()).paddedLeft (' ', 7) + " ms  " + line);
}

void Stage::disturbed (juce::uint32 forMs)
{
    const auto until = net.now() + forMs;

    // Only ever moves cleanSinceMs later, so a short upset inside a longer one leaves the longer
    // one's end in place; the signed difference handles wraparound.
    if ((juce::int32) (until - cleanSinceMs) > 0)
        cleanSinceMs = until;
}

void Stage::applyListing()
{
    juce::StringArray listed;

    // The first address is listed while it is alive, or while it is dead but still listed. The
    // second is listed when two are asked for or the first is dead. For example, listedCount 1
    // with the first dead and unlisted gives only the second.
    if (! firstDead || firstStillListed)
        listed.add (SimHost::firstAddress);

    if (listedCount == 2 || firstDead)
        listed.add (SimHost::secondAddress);

    // listingChangedMs moves only when the list actually changes.
    if (remote.listed != listed)
        listingChangedMs = net.now();

    remote.listed = listed;
}

//==============================================================================
std::optional<Stage::Failure> Stage::run()
{
    const auto start = net.now();
    const auto end = start + schedule.lengthMs;
    // All timing marks start at the run's start rather than at 0.
    cleanSinceMs = lastHeardMs = inUseAnsweredMs = silentSinceMs = start;

    for (const auto& step : schedule.steps)
        net.at (start + step.atMs, [this, step] { perform (step); });

    // everySecond queues a copy of itself 1000 ms later each time, so the host's per-second work
    // repeats for as long as the loop runs.
    std::function<void()> everySecond = [this, &everySecond]
    {
        host.everySecond (net.now());
        net.at (net.now() + 1000, everySecond);
    };
    net.at (start + 1000, everySecond);

    // The listing is applied before connect, because connect takes the remote's list and its first
    // address.
    applyListing();
    remote.connect (SimHost::firstAddress, remote.listed);
    note ("connect to " + SimHost::firstAddress);

    while (! failure.has_value())
    {
        const auto nextEvent = net.nextEventMs();
        const auto nextDue = remote.nextDueMs();
        // On a tie the remote's due work goes first. For example, due 7000 against an event at
        // 7000 runs the remote first.
        const auto remoteFirst =
            nextDue.has_value() && (! nextEvent.has_value() || (juce::int32) (*nextDue - *nextEvent) <= 0);
        const auto at = remoteFirst ? *nextDue : nextEvent.value_or (end);

        // Stops once the next item is past the schedule's end; an item exactly at the end still
        // runs.
        if ((juce::int32) (at - end) > 0)
            break;

        if (remoteFirst)
        {
            // No queued event is earlier than this time, so moving the clock straight to it skips
            // nothing.
            net.advanceTo (at);
            remote.runDue();
        }
        else
        {
            net.runNext();
        }

        // After every event or due run, the operator may queue a reaction and then the checks are
        // judged.
        operatorReacts();
        check();
    }

    // The schedule is counted in seen whether or not it failed.
    ++seen.schedules;
    return failure;
}

//==============================================================================
void Stage::perform (const Schedule::Step& step)
{
    if (keepTrace)
        note (juce::String ("step ") + Schedule::nameOf (step.action) + " " + juce::String (step.v[0]) + " "
            + juce::String (step.v[1]) + " " + juce::String (step.v[2]));

    using A = Schedule::Action;
    const auto now = net.now();

    switch (step.action)
    {
        case A::conditions:
        {
            // Only loss differs between the two ways; duplication, delay and jitter are shared.
            // The delay is v[2] plus 1, so a 0 still takes 1 ms. After v[5] ms both ways return to
            // the defaults.
            net.toHost = { step.v[0], step.v[4], 1u + (juce::uint32) step.v[2], (juce::uint32) step.v[3] };
            net.toRemote = { step.v[1], step.v[4], 1u + (juce::uint32) step.v[2], (juce::uint32) step.v[3] };
            net.at (now + (juce::uint32) step.v[5],
                [this]
                {
                    net.toHost = net.toRemote = {};
                    disturbed();
                });
            // The disturbance lasts the conditions' whole length, and the reset adds one more mark
            // when it ends.
            disturbed ((juce::uint32) step.v[5]);
            return;
        }

        case A::partition:
            net.partitioned = true;
            net.at (now + (juce::uint32) step.v[0],
                [this]
                {
                    net.partitioned = false;
                    disturbed();
                });
            disturbed ((juce::uint32) step.v[0]);
            return;

        case A::laptopMoves:
            // The laptop takes a new address, and the remote drops datagrams still addressed to
            // the old one.
            remote.laptopAddress = "10.0.0." + juce::String (step.v[0]);
            disturbed();
            return;

        case A::listing:
            listedCount = step.v[0];
            applyListing();
            disturbed();
            return;

        case A::firstGoesDead:
            firstDead = true;
            // v[1] keeps the dead address in the listing. v[0], if positive, is how long until the
            // address comes back.
            firstStillListed = step.v[1] != 0;
            host.firstLive = false;
            applyListing();
            // The remote is allowed addressMoveAllowanceMs to move off the dead address before the
            // network counts as clean.
            disturbed (addressMoveAllowanceMs);

            if (step.v[0] > 0)
                net.at (now + (juce::uint32) step.v[0],
                    [this]
                    {
                        firstDead = false;
                        host.firstLive = true;
                        applyListing();
                        disturbed (addressMoveAllowanceMs);
                    });
            return;

        case A::hostRestarts:
            // A host already down is not restarted again before it is back.
            if (! host.isUp())
                return;

            // v[0] and v[1] are passed to goDown and comeBack as flags, and v[2] is how long the
            // host stays down.
            host.goDown (step.v[0] != 0);
            net.at (now + (juce::uint32) step.v[2],
                [this, keeps = step.v[1] != 0]
                {
                    host.comeBack (keeps, net.now());
                    disturbed();
                });
            disturbed ((juce::uint32) step.v[2]);
            return;

        case A::playNext:
        case A::playPrev:
        case A::fireCue:
        {
            using C = CommandConfirmation::Command;
            const auto command = step.action == A::playNext ? C::playNext
                : step.action == A::playPrev                ? C::playPrev
                                                            : C::fireCue;
            // The expectation is read before the press, from the cue state the operator saw at
            // that moment.
            const auto expected =
                remote.show.commandConfirmation.expectationFor (command, remote.show.cues(), step.v[0]);
            // Only a live show screen outside the demo gets a watch.
            const auto watchable = remote.isLive() && remote.showScreenShown && ! remote.demo;

            remote.press (step.action == A::playNext ? SimRemote::Command::playNext
                    : step.action == A::playPrev     ? SimRemote::Command::playPrev
                                                     : SimRemote::Command::fireCue,
                step.v[0]);

            // Each press replaces any earlier watch.
            watch.reset();

            // A press whose expected cue is already the current one is not watched, since no
            // change could show that it arrived.
            if (watchable && expected.has_value() && expected->cue != remote.show.currentCue)
            {
                Watch w;
                w.pressedMs = now;
                // The answer is due after the longer of answerWithinMs and roundTrips times the
                // round trip, with a negative round trip counted as 0.
                w.dueMs = now
                    + juce::jmax (CommandConfirmation::answerWithinMs,
                        (juce::uint32) juce::jmax (0, remote.show.roundTripMs)
                            * (juce::uint32) CommandConfirmation::roundTrips);
                w.cue = expected->cue;
                watch = w;
            }

            disturbed();
            return;
        }

        case A::nextCueDown:
            remote.press (SimRemote::Command::nextCueDown);
            // Counts as disturbed for the next cue's answer time plus the time a not-taken cue
            // stays shown.
            disturbed (NextCueConfirmation::answerWithinMs + NextCueConfirmation::notTakenShownMs);
            return;

        // wrongPin and cancelPin only set the outcome for the next PIN card, which operatorReacts
        // carries out.
        case A::wrongPin: nextPinWrong = true; return;

        case A::cancelPin: nextCardCancelled = true; return;

        case A::disconnect:
            remote.disconnect();
            watch.reset();
            disturbed();
            return;

        case A::demo:
            remote.startDemo();
            watch.reset();
            disturbed();
            return;

        case A::stranger:
        {
            juce::ValueTree record;

            // v[0] picks the stranger's record: 0 is show info, 1 a cue state, 2 a PIN request,
            // and any other value a disconnect.
            switch (step.v[0])
            {
                case 0:
                    record = MessageRecord::build (RCType::ShowInfo,
                        { { "ShowID", "666" }, { "ShowName", "Stranger" }, { "Size", "0" } });
                    break;
                case 1:
                    record = MessageRecord::build (RCType::CueState, { { "currentcue", "3" }, { "nextcue", "0" } });
                    break;
                case 2: record = MessageRecord::build (RCType::PinRequired); break;
                default: record = MessageRecord::build (RCType::HostDisconnect); break;
            }

            // Sent in the host-to-remote direction, toward the laptop's current address.
            net.send ({ record, strangerAddress, remote.laptopAddress }, false);
            return;
        }
    }
}

void Stage::operatorReacts()
{
    // The operator types the PIN a couple of seconds after the card shows, and connects again a
    // few seconds after the connection ended (or the demo ran a while).
    if (remote.pinCardShown && ! typingDueMs.has_value())
    {
        // Only one typing is queued at a time; typingDueMs stays set until that typing fires.
        typingDueMs = net.now() + 2000;
        net.at (*typingDueMs,
            [this]
            {
                typingDueMs.reset();

                // std::exchange consumes each flag, so a cancel or a wrong PIN affects one card
                // only.
                if (remote.pinCardShown && std::exchange (nextCardCancelled, false))
                {
                    note ("operator cancels the PIN card");
                    remote.disconnect();
                    watch.reset();
                    disturbed();
                }
                else if (remote.pinCardShown)
                {
                    note (nextPinWrong ? "operator types a wrong PIN" : "operator types the PIN");
                    remote.typePin (std::exchange (nextPinWrong, false) ? "0000" : "1234");
                    disturbed();
                }
            });
    }

    if (! remote.isLive() && ! reconnectDueMs.has_value())
    {
        // Reconnects 3 s after the connection ends, or 10 s after the remote goes into the demo.
        reconnectDueMs = net.now() + (remote.demo ? 10000u : 3000u);
        net.at (*reconnectDueMs,
            [this]
            {
                reconnectDueMs.reset();

                if (! remote.isLive())
                {
                    note ("operator connects again");
                    // Connects to the first listed address, which may be a dead address that is
                    // still listed.
                    remote.connect (remote.listed[0], remote.listed);
                    connectedMs = net.now();
                    // The heard marks restart from the new connection instead of covering the time
                    // spent disconnected.
                    lastHeardMs = inUseAnsweredMs = net.now();

                    // A stale listing's dead address first: the remote must move.
                    disturbed (host.isLiveAt (remote.listed[0]) ? 0 : addressMoveAllowanceMs);
                }
            });
    }
}

void Stage::deliverToHost (const SimNetwork::Datagram& datagram)
{
    // A true result from host.receive marks the current watch as having reached the host.
    if (host.receive (datagram.record, datagram.to, datagram.from, net.now()) && watch.has_value())
        watch->hostGotIt = true;
}

void Stage::deliverToRemote (const SimNetwork::Datagram& datagram)
{
    const auto type = MessageRecord::integer (datagram.record, MessageRecord::rcType);
    auto* core = remote.getCore();
    // Judged before receive, which may change the core's state. It requires an accepted PIN, a
    // record addressed to the laptop's current address, and a sender other than the stranger.
    const auto knownPin = core != nullptr && core->acceptedPin().isNotEmpty() && datagram.to == remote.laptopAddress
        && datagram.from != strangerAddress;
    const auto pinsBefore = submitPinsSent;
    const auto heardBefore = recordsHeard;

    remote.receive (datagram.record, datagram.from, datagram.to);

    // Fails when a PinRequired got past the filter while the remote held an accepted PIN and
    // stayed live, yet no SubmitPin went out during receive.
    if (type == (int) RCType::PinRequired && knownPin && recordsHeard > heardBefore && remote.isLive()
        && submitPinsSent == pinsBefore)
        fail ("known-pin-not-sent-again", "the host asked for the PIN again and the one it took did not go");
}
