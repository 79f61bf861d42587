/*
 * Decides whether an operator's command may go to the host, and sends it through the current
 * client. perform asks whyNot, which combines gateRefusal (demo, no live client, a hidden view for
 * keys, no show for controls) with the Play Prev and Play Next spacing. A refusal is reported
 * through onIgnored; otherwise give sends the command and tells Show what to expect. The page's
 * functions and the slider use clientFor instead, which drops a refused call without a notice.
 */
#include "show/ShowCommands.h"

#include "show/Show.h"

ShowCommands::ShowCommands (Show& showToUse, ClientSource clientSource)
    : show (showToUse), getClient (std::move (clientSource))
{}

bool ShowCommands::perform (Command command, Gate gate)
{
    // none is dropped without a notice.
    if (command == Command::none)
        return false;

    const auto why = whyNot (command, gate);

    if (why != Ignored::none)
    {
        if (onIgnored != nullptr)
            onIgnored (command, why);

        return false;
    }

    // Repeats the gate check and returns the client that passed it.
    auto* client = clientFor (gate);

    // At the end of the list Select Prev and Select Next have nowhere to go: nothing to send,
    // and nothing was dropped either.
    if (client == nullptr
        || ((command == Command::selectPrev || command == Command::selectNext) && selectionTarget (command) < 0))
        return false;

    give (command, *client);
    return true;
}

ShowCommands::Ignored ShowCommands::gateRefusal (Gate gate) const
{
    auto* client = getClient != nullptr ? getClient() : nullptr;

    // Demo is checked first, so a demo without a client reads as demo rather than as not
    // connected.
    if (show.state.demoMode)
        return Ignored::demo;

    // For Gate::keys a hidden show view counts as not connected, so keys pressed elsewhere send
    // nothing.
    if (client == nullptr || client->stopped.load() || (gate == Gate::keys && ! show.isVisible()))
        return Ignored::notConnected;

    if (gate == Gate::controls && show.state.showId == -1)
        return Ignored::noShow;

    return Ignored::none;
}

ShowCommands::Ignored ShowCommands::whyNot (Command command, Gate gate) const
{
    if (const auto refusal = gateRefusal (gate); refusal != Ignored::none)
        return refusal;

    if (const auto* spacing = spacingFor (command))
        if (! spacing->wouldAllow (getClient()->millisecondClock()))
            return Ignored::tooSoon;

    return Ignored::none;
}

const ShowCommands::Spacing* ShowCommands::spacingFor (Command command) const
{
    // Play Prev and Play Next go out at most once in minimumSpacingMs, whatever gave them: a
    // bouncing pedal or a double click would otherwise skip a song.
    if (command == Command::playPrev)
        return &playPrevSpacing;

    if (command == Command::playNext)
        return &playNextSpacing;

    return nullptr;
}

juce::String ShowCommands::ignoredText (Command command, Ignored why)
{
    const auto name = PanelCommands::nameOf (command) + " ignored: ";

    switch (why)
    {
        case Ignored::tooSoon:
            // The spacing is shown in seconds with one decimal: 1500 ms would read "1.5 s".
            return name + "pressed again within " + juce::String (minimumSpacingMs / 1000.0, 1) + " s";
        case Ignored::notConnected: return name + "not connected";
        case Ignored::noShow: return name + "no show loaded";
        case Ignored::demo: return name + "the demo sends nothing";
        case Ignored::none: break;
    }

    return {};
}

bool ShowCommands::Spacing::wouldAllow (juce::uint32 nowMs) const
{
    // Differences of the unsigned clock stay right across its wrap.
    return ! sentAny || nowMs - lastSentMs >= minimumSpacingMs;
}

// Unlike wouldAllow, allows records the send time, so only a command actually sent starts a new
// interval; a refused press does not restart it.
bool ShowCommands::Spacing::allows (juce::uint32 nowMs)
{
    if (! wouldAllow (nowMs))
        return false;

    sentAny = true;
    lastSentMs = nowMs;
    return true;
}

RCClient* ShowCommands::clientFor (Gate gate) const
{
    // A refusal here is silent: nothing calls onIgnored.
    return gateRefusal (gate) == Ignored::none ? getClient() : nullptr;
}

int ShowCommands::selectionTarget (Command command) const
{
    const auto& state = show.state;

    if (command == Command::selectPrev)
        return state.nextCue > 0 ? state.nextCue - 1 : -1;

    return state.nextCue + 1 < state.songCount() ? state.nextCue + 1 : -1;
}

void ShowCommands::give (Command command, RCClient& client)
{
    using Watched = CommandConfirmation::Command;

    switch (command)
    {
        case Command::play:
            client.sendPlay();
            show.commandSent (Watched::play);
            break;

        case Command::pause:
            client.sendPause();
            show.commandSent (Watched::pause);
            break;

        case Command::stop:
            client.sendStop();
            show.commandSent (Watched::stop);
            break;

        case Command::selectPrev:
        case Command::selectNext:
        {
            const auto cue = selectionTarget (command);
            // The screen moves to the new next cue before the cue goes out.
            show.setNextCue (cue);
            client.sendNextCue (cue);
            break;
        }

        // Play Prev and Play Next leave the cues to the host's answer: they only bring the row
        // that is about to play into view, and send the command even when there is no such row.
        case Command::playPrev:
            // The result is ignored: whyNot has already checked wouldAllow, so this only records
            // the time.
            playPrevSpacing.allows (client.millisecondClock());

            // current > 0 keeps the view from scrolling when the first song plays or nothing does.
            if (const auto current = show.state.currentCue; current > 0)
                show.scrollToCueRow (current - 1);

            client.sendPlayPrev();
            show.commandSent (Watched::playPrev);
            break;

        case Command::playNext:
            playNextSpacing.allows (client.millisecondClock());

            // Scrolls only to an existing row; a nextCue of -1 or one past the list scrolls
            // nothing.
            if (const auto next = show.state.nextCue; next >= 0 && next < show.state.songCount())
                show.scrollToCueRow (next);

            client.sendPlayNext();
            show.commandSent (Watched::playNext);
            break;

        case Command::none: break;
    }
}

void ShowCommands::fireHotCue (const juce::String& cueName)
{
    // Hot cues need no loaded show: a host fires them from any state.
    if (show.state.demoMode)
        return;

    // Hot cues skip the spacing and show checks; only a stopped or missing client holds them back.
    if (auto* client = getClient(); client != nullptr && ! client->stopped.load())
        client->sendRecord (MessageRecord::build (RCType::FireHotCue, { { "cueName", cueName } }));
}

//==============================================================================
void ShowCommands::chooseNextCue (int cue)
{
    // The screen follows the choice even when the gate refuses, and then nothing is sent.
    show.setNextCue (cue);

    if (auto* client = clientFor (Gate::controls))
        client->sendNextCue (cue);
}

void ShowCommands::sendRecord (const juce::ValueTree& record)
{
    if (auto* client = clientFor (Gate::controls))
        client->sendRecord (record);
}

void ShowCommands::fireCue (int cue)
{
    if (auto* client = clientFor (Gate::controls))
    {
        // Only a fire that actually went out starts a confirmation for that cue.
        client->sendRecord (MessageRecord::build (RCType::FireCue, { { "cue", juce::String (cue) } }));
        show.commandSent (CommandConfirmation::Command::fireCue, cue);
    }
}

void ShowCommands::fireMarker (int songCue, int markerNumber)
{
    // Marker numbers go out as text as given, and the controls gate in sendRecord decides whether
    // they are sent.
    sendRecord (MessageRecord::build (RCType::FireMarker,
        { { "songCue", juce::String (songCue) }, { "markerNum", juce::String (markerNumber) } }));
}

void ShowCommands::setMarkerLoop (int songCue, int markerNumber, int enabled)
{
    sendRecord (MessageRecord::build (RCType::SetMarkerLoop,
        { { "songCue", juce::String (songCue) }, { "markerNum", juce::String (markerNumber) },
            { "enabled", juce::String (enabled) } }));
}

void ShowCommands::sendPosition (double position)
{
    if (auto* client = clientFor (Gate::controls))
        client->sendPosition (position);
}

void ShowCommands::setPositionDragging (bool dragging)
{
    // positionDragging is written on the client itself, behind the same gate as sendPosition.
    if (auto* client = clientFor (Gate::controls))
        client->positionDragging = dragging;
}
