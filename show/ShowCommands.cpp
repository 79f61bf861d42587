#include "show/ShowCommands.h"

#include "show/Show.h"

ShowCommands::ShowCommands (Show& showToUse, ClientSource clientSource)
    : show (showToUse), getClient (std::move (clientSource))
{}

void ShowCommands::perform (Command command, Gate gate)
{
    switch (command)
    {
        case Command::play: play (gate); break;
        case Command::pause: pause (gate); break;
        case Command::stop: stop (gate); break;
        case Command::selectPrev: selectPrev (gate); break;
        case Command::selectNext: selectNext (gate); break;
        case Command::playPrev: playPrev (gate); break;
        case Command::playNext: playNext (gate); break;
        case Command::none: break;
    }
}

bool ShowCommands::Spacing::allows (juce::uint32 nowMs)
{
    // Differences of the unsigned clock stay right across its wrap.
    if (sentAny && nowMs - lastSentMs < minimumSpacingMs)
        return false;

    sentAny = true;
    lastSentMs = nowMs;
    return true;
}

RCClient* ShowCommands::clientFor (Gate gate) const
{
    auto* client = getClient != nullptr ? getClient() : nullptr;

    if (client == nullptr)
        return nullptr;

    if (gate == Gate::keys)
        return show.isVisible() ? client : nullptr;

    const auto& state = show.state;
    return ! state.demoMode && ! client->stopped.load() && state.showId != -1 ? client : nullptr;
}

void ShowCommands::play (Gate gate)
{
    if (auto* client = clientFor (gate))
        client->sendPlay();
}

void ShowCommands::pause (Gate gate)
{
    if (auto* client = clientFor (gate))
        client->sendPause();
}

void ShowCommands::stop (Gate gate)
{
    if (auto* client = clientFor (gate))
        client->sendStop();
}

void ShowCommands::selectPrev (Gate gate)
{
    if (const auto next = show.state.nextCue; next > 0)
        moveNextCue (gate, next - 1);
}

void ShowCommands::selectNext (Gate gate)
{
    if (const auto next = show.state.nextCue + 1; next < show.state.songCount())
        moveNextCue (gate, next);
}

void ShowCommands::moveNextCue (Gate gate, int cue)
{
    if (auto* client = clientFor (gate))
    {
        show.setNextCue (cue);
        client->sendNextCue (cue);
    }
}

void ShowCommands::playPrev (Gate gate)
{
    auto* client = clientFor (gate);

    if (client == nullptr || ! playPrevSpacing.allows (client->millisecondClock()))
        return;

    if (const auto current = show.state.currentCue; current > 0)
        show.scrollToCueRow (current - 1);

    client->sendPlayPrev();
}

void ShowCommands::playNext (Gate gate)
{
    auto* client = clientFor (gate);

    if (client == nullptr || ! playNextSpacing.allows (client->millisecondClock()))
        return;

    if (const auto next = show.state.nextCue; next >= 0 && next < show.state.songCount())
        show.scrollToCueRow (next);

    client->sendPlayNext();
}

void ShowCommands::fireHotCue (const juce::String& cueName)
{
    // Hot cues need no loaded show: a host fires them from any state.
    if (show.state.demoMode)
        return;

    if (auto* client = getClient(); client != nullptr && ! client->stopped.load())
        client->sendRecord (MessageRecord::build (RCType::FireHotCue, { { "cueName", cueName } }));
}

//==============================================================================
void ShowCommands::chooseNextCue (int cue)
{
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
    sendRecord (MessageRecord::build (RCType::FireCue, { { "cue", juce::String (cue) } }));
}

void ShowCommands::fireMarker (int songCue, int markerNumber)
{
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
    if (auto* client = clientFor (Gate::controls))
        client->positionDragging = dragging;
}
