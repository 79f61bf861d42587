/*
 * Passes each sequencer event to SequencerPorts, and each message from an open port to the shared
 * MidiJudge under that port's key. It clears the key in the judge for every port opened or closed,
 * so a controller's state never carries across into a new subscription.
 */
#include "pedals/SequencerInputs.h"

SequencerInputs::SequencerInputs (int ownClient, int ownProcess, MidiJudge& judgeToUse)
    : ports (ownClient, ownProcess), judge (judgeToUse)
{}

juce::String SequencerInputs::inputKey (SequencerPorts::Address address)
{
    // Client 24, port 0 gives "seq:24:0": one key per address.
    return "seq:" + juce::String (address.client) + ":" + juce::String (address.port);
}

SequencerInputs::Outcome SequencerInputs::settled (std::vector<SequencerPorts::Action> actions)
{
    // Opened afresh or gone: its controllers start with no value either way.
    for (const auto& action : actions)
        judge.forgetInput (inputKey (action.address));

    return { std::move (actions), {} };
}

SequencerInputs::Outcome SequencerInputs::handle (const Event& event, double nowMs)
{
    using Kind = Event::Kind;
    const auto address = event.port.address;

    switch (event.kind)
    {
        case Kind::portFound:
        // A changed port is weighed like one found at the start: opened, closed or left as it is.
        case Kind::portChanged: return settled (ports.portFound (event.port));
        case Kind::portStarted: return settled (ports.portStarted (event.port));
        case Kind::portExited: return settled (ports.portExited (address));
        case Kind::clientExited: return settled (ports.clientExited (address.client));
        case Kind::message: break;
    }

    // A message from a port not open gives an empty outcome, with neither actions nor a verdict.
    if (! ports.isOpen (address))
        return {};

    return { {}, judge.judge (inputKey (address), event.message, nowMs) };
}

SequencerInputs::Outcome SequencerInputs::resync (const std::vector<SequencerPorts::Port>& present)
{
    return settled (ports.resync (present));
}

void SequencerInputs::notOpened (SequencerPorts::Address address)
{
    // The close action portExited returns is dropped, since there is no subscription to end. Only
    // the map entry and the judge's state go.
    ports.portExited (address);
    judge.forgetInput (inputKey (address));
}
