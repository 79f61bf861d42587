// What must always hold, judged after every event of a stage run.

#include "Stage.h"

void Stage::Figures::add (const Figures& other)
{
    schedules += other.schedules;
    highestRateToSilentHost = juce::jmax (highestRateToSilentHost, other.highestRateToSilentHost);
    longestSilentGapMs = juce::jmax (longestSilentGapMs, other.longestSilentGapMs);
    longestFlagMs = juce::jmax (longestFlagMs, other.longestFlagMs);
    longestDisagreementMs = juce::jmax (longestDisagreementMs, other.longestDisagreementMs);
    mostMovesIn30s = juce::jmax (mostMovesIn30s, other.mostMovesIn30s);

    for (size_t i = 0; i < checked.size(); ++i)
        checked[i] += other.checked[i];
}

std::set<juce::String> Stage::skipped;

const char* const Stage::Figures::checkNames[] = { "no-dead-end", "silent-host", "flag-kept-by-repeat",
    "commands-flagged", "screen-agrees", "connected-answers", "pin-card", "moves", "host-followed" };

void Stage::fail (const char* name, const juce::String& detail)
{
    if (failure.has_value() || skipped.count (name) > 0)
        return;

    failure = Failure { name, detail, sinceStart() };
    note (juce::String ("FAILED ") + name + ": " + detail);
}

bool Stage::allListedSilentNow()
{
    // Until the moment it ends, also when that is between two of the remote's events.
    const auto silent = allListedSilent();

    const auto ended = std::exchange (wasAllSilent, silent) && ! silent;

    if (silent || ended)
        allSilentUntilMs = net.now();

    return silent;
}

bool Stage::allListedSilent() const
{
    // Dead, or the host down, or nothing crosses.
    if (! host.isUp() || net.partitioned)
        return true;

    for (const auto& address : remote.listed)
        if (host.isLiveAt (address))
            return false;

    return true;
}

void Stage::check()
{
    if (! allListedSilentNow())
        silentSinceMs = net.now();

    checkNoDeadEnd();
    checkSilentHost();
    checkCommands();
    checkScreenAgrees();
    checkConnectedAnswers();
    checkPinCard();
    checkHostFollowed();
}

void Stage::checkHostFollowed()
{
    // While the address in use is dead and another that discovery lists answers, the remote
    // gets there: in the time a silence and two trials take, unless the PIN card is up.
    const auto now = net.now();
    auto liveListed = false;

    for (const auto& address : remote.listed)
        liveListed = liveListed || host.isLiveAt (address);

    const auto stranded = remote.isLive() && ! remote.pinCardShown && host.isUp() && ! net.partitioned && liveListed
        && ! host.isLiveAt (remote.destinationAddress());

    if (! stranded)
    {
        strandedSinceMs.reset();
        return;
    }

    if (! strandedSinceMs.has_value())
        note ("stranded at " + remote.destinationAddress() + ", all listed silent until "
            + juce::String (allSilentUntilMs - SimNetwork::startMs));

    strandedSinceMs = strandedSinceMs.value_or (now);
    ++seen.checked[Figures::hostFollowed];

    // An address tried in this silence (a trial lost to the network, or every listed address
    // silent a while) is tried again only after a while.
    const auto allowance = HostAddresses::retryTriedAfterMs + HostAddresses::trialMs + 2000;

    if (now - *strandedSinceMs > allowance)
        fail ("host-followed",
            "the address in use (" + remote.destinationAddress() + ") has been dead for "
                + juce::String ((now - *strandedSinceMs) / 1000) + " s while another listed one answers");
}

void Stage::checkNoDeadEnd()
{
    // While a connection is live, something is due (a request, a PIN, a ping) or the operator
    // is being asked.
    if (! remote.isLive())
        return;

    ++seen.checked[Figures::noDeadEnd];

    if (! remote.tickArmed() && ! remote.pinCardShown)
        fail ("no-dead-end", "nothing is due and no PIN card is up");
}

void Stage::checkSilentHost()
{
    const auto now = net.now();

    while (! sentTimes.empty() && now - sentTimes.front() >= 1000)
        sentTimes.pop_front();

    // The last second's window wholly after the first ten of the silence.
    if (! remote.isLive() || remote.pinCardShown || now - lastHeardMs < 11000)
        return;

    ++seen.checked[Figures::silentHost];
    const auto rate = (int) sentTimes.size();
    seen.highestRateToSilentHost = juce::jmax (seen.highestRateToSilentHost, rate);

    if (rate > 2)
        fail ("silent-host-flooded",
            juce::String (rate) + " datagrams in the last second, " + juce::String ((now - lastHeardMs) / 1000)
                + " s into the silence");

    // Found again within 1.5 s of answering: nothing longer between two datagrams.
    const auto gap = now - lastSentMs;
    seen.longestSilentGapMs = juce::jmax (seen.longestSilentGapMs, juce::jmin (gap, now - lastHeardMs - 11000));

    if (gap > 1500 && now - lastHeardMs - 11000 > 1500)
        fail ("silent-host-abandoned", "nothing sent for " + juce::String (gap) + " ms");
}

void Stage::cueStateApplied (int current, int next, bool flaggedBefore)
{
    const std::pair<int, int> state { current, next };
    const auto unchanged = lastApplied == state;
    lastApplied = state;

    ++seen.checked[Figures::flagKeptByRepeat];

    if (flaggedBefore && unchanged && ! remote.show.commandConfirmation.isFlagged())
        fail ("flag-kept-by-repeat",
            "an unchanged cue state (" + juce::String (current) + ", " + juce::String (next) + ") took the flag away");

    if (watch.has_value())
    {
        if (current == watch->cue && (juce::int32) (net.now() - watch->dueMs) < 0)
            watch->effectSeen = true;

        if (! unchanged)
            watch->stateChanged = true;
    }
}

void Stage::checkCommands()
{
    if (! watch.has_value())
        return;

    const auto now = net.now();
    auto& w = *watch;

    if (! remote.isLive() || ! remote.showScreenShown || w.stateChanged)
    {
        if (w.flaggedSinceMs.has_value())
            seen.longestFlagMs = juce::jmax (seen.longestFlagMs, now - *w.flaggedSinceMs);

        watch.reset();
        return;
    }

    // A tick judges at the deadline; the check allows it a few milliseconds.
    if ((juce::int32) (now - (w.dueMs + 5)) < 0)
        return;

    const auto flagged = remote.show.commandConfirmation.isFlagged();
    ++seen.checked[Figures::commandsFlagged];

    if (w.effectSeen && flagged)
        fail ("confirmed-command-flagged", "the host's state named cue " + juce::String (w.cue) + " in time");

    if (! w.effectSeen && ! w.hostGotIt)
    {
        if (! flagged)
            fail ("lost-command-not-flagged",
                "a command to cue " + juce::String (w.cue) + " pressed at "
                    + juce::String (w.pressedMs - SimNetwork::startMs) + " ms never reached the host");

        if (! w.flaggedSinceMs.has_value())
            w.flaggedSinceMs = now;
    }
}

void Stage::checkScreenAgrees()
{
    const auto now = net.now();
    const auto settledSince = (juce::int32) (host.lastChangeMs - cleanSinceMs) > 0 ? host.lastChangeMs : cleanSinceMs;
    // A host that answers from an address discovery does not list, and answers no ping that
    // would prove that address, cannot be heard at all.
    const auto& kind = host.getKind();
    const auto unheard =
        kind.answersFromSecond && ! kind.answersPings && ! remote.listed.contains (SimHost::secondAddress);
    const auto judged = ! unheard && remote.isLive() && remote.showScreenShown && ! remote.pinCardShown && host.isUp()
        && host.isPaired (remote.laptopAddress) && (juce::int32) (now - settledSince) >= 0;

    if (! judged || ! host.isLiveAt (remote.destinationAddress()))
    {
        // A dead address in use is the following's to judge, with its own allowance.
        disagreeingSinceMs.reset();
        judgedSinceMs.reset();
        return;
    }

    judgedSinceMs = judgedSinceMs.value_or (now);

    ++seen.checked[Figures::screenAgrees];
    const auto& show = remote.show;
    const auto agrees = show.currentCue == host.current && show.nextCue == host.next && show.showId == SimHost::showId;

    if (agrees)
    {
        if (disagreeingSinceMs.has_value())
            seen.longestDisagreementMs = juce::jmax (seen.longestDisagreementMs, now - *disagreeingSinceMs);

        disagreeingSinceMs.reset();
        return;
    }

    disagreeingSinceMs =
        disagreeingSinceMs.value_or ((juce::int32) (*judgedSinceMs - settledSince) > 0 ? *judgedSinceMs : settledSince);

    if (now - *disagreeingSinceMs >= 3000)
        fail ("screen-agrees",
            "the screen shows cue " + juce::String (show.currentCue) + " next " + juce::String (show.nextCue)
                + " of show " + juce::String (show.showId) + ", the host " + juce::String (host.current) + " next "
                + juce::String (host.next) + ", 3 s after the network was clean");
}

void Stage::checkConnectedAnswers()
{
    if (! remote.isLive() || remote.status != ConnectionStatus::connected)
        return;

    ++seen.checked[Figures::connectedAnswers];

    if (net.now() - inUseAnsweredMs > 2500)
        fail ("connected-answers",
            "\"Connected\" shown " + juce::String (net.now() - inUseAnsweredMs)
                + " ms after the address in use last answered");
}

void Stage::checkPinCard()
{
    const auto shown = remote.pinCardShown;

    if (shown && ! std::exchange (cardWasShown, shown))
    {
        ++seen.checked[Figures::pinCard];

        if (auto* core = remote.getCore(); core != nullptr && core->acceptedPin().isNotEmpty())
            fail ("pin-card", "the card asks for a PIN while the one the host took is known");
    }

    cardWasShown = shown;
}

void Stage::moved (const juce::String& to)
{
    const auto now = net.now();
    note ("moves to " + to);
    moveTimes.push_back (now);

    while (! moveTimes.empty() && now - moveTimes.front() >= 30000)
        moveTimes.pop_front();

    if (! allListedSilent())
        return;

    // Once each has been tried (a silence before the first move, then a trial each).
    const auto triedAllAfter =
        HostAddresses::moveAfterSilentMs + (juce::uint32) remote.listed.size() * 2 * HostAddresses::trialMs;

    // Since the silence began, the listing last changed or the operator connected.
    auto since = silentSinceMs;

    for (const auto other : { listingChangedMs, connectedMs })
        if ((juce::int32) (other - since) > 0)
            since = other;

    if (now - since < triedAllAfter + 30000)
        return;

    ++seen.checked[Figures::moves];
    seen.mostMovesIn30s = juce::jmax (seen.mostMovesIn30s, (int) moveTimes.size());

    if (moveTimes.size() > 1)
        fail ("moves",
            juce::String ((int) moveTimes.size()) + " moves in 30 s between listed addresses that are all silent");
}
